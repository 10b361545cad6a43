#include <cstdio>
#include <string>
#include <vector>

#include "cli/quillonctl.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return quillon::cli::RunQuillonctl(args, stdout, stderr);
}
