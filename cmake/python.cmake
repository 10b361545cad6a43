# The Python module needs pybind11 and the development files of the Python
# it is for: Debian's python3 (/usr/bin/python3) unless Python_EXECUTABLE
# names another. QUILLON_BUILD_PYTHON is ON when both are found, in a
# native build without sanitizers (an instrumented module would not load
# into a plain interpreter).
set(quillon_python_default OFF)
if(NOT CMAKE_CROSSCOMPILING AND NOT WIN32 AND NOT QUILLON_SANITIZE AND NOT QUILLON_TSAN AND NOT QUILLON_FUZZ)
  if(NOT DEFINED Python_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python_EXECUTABLE /usr/bin/python3)
  endif()
  find_package(Python 3 QUIET COMPONENTS Interpreter Development.Module)
  if(Python_FOUND)
    set(PYBIND11_FINDPYTHON ON)
    find_package(pybind11 2.6 CONFIG QUIET)
    if(pybind11_FOUND)
      set(quillon_python_default ON)
    endif()
  endif()
endif()
option(QUILLON_BUILD_PYTHON "Build the quillon Python module (pybind11)" ${quillon_python_default})
if(QUILLON_BUILD_PYTHON AND NOT pybind11_FOUND)
  message(FATAL_ERROR "QUILLON_BUILD_PYTHON needs pybind11 and Python's development files "
                      "(Debian: pybind11-dev python3-dev)")
endif()
