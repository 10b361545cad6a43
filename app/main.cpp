#include "app/quillon_app.h"

int main(int argc, char** argv) { return quillon::app::RunQuillon(argc, argv); }
