// Only here to compile the headers the test programs share.
int main() { return 0; }
