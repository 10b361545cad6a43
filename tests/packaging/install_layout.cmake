# Installs the build into PREFIX and checks the tree: every file in its
# place, nothing else, the icons in their sizes, the desktop entry valid and
# the installed executables answering (the command line on the simulated
# kit), and the Python module (PYTHON_MODULE, when built) importable from
# its installed folder.

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  fail("cmake --install failed (${result}):\n${output}")
endif()

set(icon_sizes 16 22 24 32 48 64 128 256)
set(expected
  bin/quillonctl
  share/man/man1/quillonctl.1
  share/bash-completion/completions/quillonctl
  share/applications/quillon.desktop
  share/icons/hicolor/scalable/apps/quillon.svg
  share/doc/quillon/copyright
  lib/udev/rules.d/70-quillon.rules)
foreach(schema definitions kit-list kit-record settings step)
  list(APPEND expected share/doc/quillon/schemas/${schema}.schema.json)
endforeach()
if(WITH_EXECUTABLE)
  list(APPEND expected bin/quillon)
endif()
set(python_files __init__.py __init__.pyi py.typed)
if(PYTHON_MODULE)
  foreach(file IN LISTS python_files ITEMS ${PYTHON_MODULE})
    list(APPEND expected ${PYTHON_DIR}/quillon/${file})
  endforeach()
endif()
if(WITH_PNG_ICONS)
  foreach(size IN LISTS icon_sizes)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/quillon.png)
  endforeach()
endif()

file(GLOB_RECURSE installed RELATIVE "${PREFIX}" LIST_DIRECTORIES false "${PREFIX}/*")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  set(missing ${expected})
  list(REMOVE_ITEM missing ${installed})
  set(extra ${installed})
  list(REMOVE_ITEM extra ${expected})
  fail("installed tree differs\n  missing: ${missing}\n  not expected: ${extra}\n"
       "(add new files to tests/packaging/install_layout.cmake)")
endif()

# Installed copies of the sources, byte for byte.
set(python_copies)
if(PYTHON_MODULE)
  foreach(file IN LISTS python_files)
    list(APPEND python_copies "python/quillon/${file}|${PYTHON_DIR}/quillon/${file}")
  endforeach()
endif()
foreach(pair
    "packaging/quillon.desktop|share/applications/quillon.desktop"
    "packaging/70-quillon.rules|lib/udev/rules.d/70-quillon.rules"
    "app/resources/quillon.svg|share/icons/hicolor/scalable/apps/quillon.svg"
    "@BUILD@/generated/quillonctl.1|share/man/man1/quillonctl.1"
    "@BUILD@/generated/quillonctl.bash-completion|share/bash-completion/completions/quillonctl"
    ${python_copies})
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  # Made by the build from a template (cmake/driver_pages.cmake), or a source.
  if(source MATCHES "^@BUILD@/(.*)")
    set(source_path "${BUILD_DIR}/${CMAKE_MATCH_1}")
  else()
    set(source_path "${SOURCE_DIR}/${source}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${source_path}"
                          "${PREFIX}/${target}" RESULT_VARIABLE different)
  if(different)
    fail("${target} is not a copy of ${source}")
  endif()
endforeach()

# Debian's copyright file names the holders and carries the MIT licence
# whole (a blank line of it written " .").
file(READ "${PREFIX}/share/doc/quillon/copyright" copyright)
foreach(part "\nFiles: *\nCopyright: 2026 the Quillon developers\nLicense: Expat\n Permission is hereby granted, "
             "\n copies of the Software, and to permit persons to whom the Software is\n"
             "\n .\n The above copyright notice and this permission notice shall be included in all\n"
             "\n SOFTWARE.\n")
  string(FIND "${copyright}" "${part}" at)
  if(at LESS 0)
    fail("share/doc/quillon/copyright lacks '${part}':\n${copyright}")
  endif()
endforeach()

# Each PNG is as large as the folder it sits in (IHDR width and height).
if(WITH_PNG_ICONS)
  foreach(size IN LISTS icon_sizes)
    set(png "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/quillon.png")
    file(READ "${png}" signature LIMIT 8 HEX)
    file(READ "${png}" header OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING "${header}" 0 8 width)
    string(SUBSTRING "${header}" 8 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
      fail("${png}: not a ${size}x${size} PNG (${width}x${height})")
    endif()
  endforeach()
endif()

if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${PREFIX}/share/applications/quillon.desktop"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    fail("desktop-file-validate:\n${output}")
  endif()
endif()

if(WITH_EXECUTABLE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen
                          "${PREFIX}/bin/quillon" --version
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT output MATCHES "^Quillon ")
    fail("installed quillon --version: exit ${result}, output '${output}' ${errors}")
  endif()
endif()

# The installed command line runs on its own, on the simulated kit.
execute_process(COMMAND "${PREFIX}/bin/quillonctl" --driver sim --sim-no-wait read
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output MATCHES "^read: part=ZT7410C ")
  fail("installed quillonctl --driver sim read: exit ${result}, output '${output}' ${errors}")
endif()

# The installed module imports and reaches the simulated kit, from a folder
# outside the build tree.
if(PYTHON_MODULE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PYTHONPATH=${PREFIX}/${PYTHON_DIR}"
                          PYTHONDONTWRITEBYTECODE=1 "${PYTHON_EXECUTABLE}" -c
                          "import quillon\nwith quillon.Kit('sim', sim_no_wait=True) as kit: print(quillon.__version__, quillon.__file__, kit.read().part)"
                  WORKING_DIRECTORY "${PREFIX}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT output STREQUAL "${VERSION} ${PREFIX}/${PYTHON_DIR}/quillon/__init__.py ZT7410C\n")
    fail("installed quillon module: exit ${result}, output '${output}' ${errors}")
  endif()
endif()

file(REMOVE_RECURSE "${PREFIX}")
