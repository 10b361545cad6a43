#pragma once
// A front end's end of the process (the panel's exit after a failed write),
// turned by the tests into an exception they catch.

namespace quillon::test {

struct ProcessEnded {
  int exitCode;
};

}  // namespace quillon::test
