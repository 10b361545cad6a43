# The manual page and the bash completion of quillonctl name the drivers of
# the driver table (options/driver_table.cpp). CMake reads the table's rows
# here, at configure time, rather than a program built for the purpose
# printing them: a cross build (mingw) cannot run what it builds, and the
# rows are plain data, one to a line. A change to the table configures
# again.

set(driver_table ${PROJECT_SOURCE_DIR}/options/driver_table.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${driver_table})

# One row: DriverRow{"name", "description", &Make},
set(row_pattern "^ *DriverRow\\{\"([a-z][a-z0-9_-]*)\", \"([^\"\\\\;]*)\", &[A-Za-z_][A-Za-z0-9_<>:]*\\},$")
file(STRINGS ${driver_table} driver_rows REGEX "^ *DriverRow\\{")
set(QUILLON_DRIVER_NAMES)
set(driver_entries)
foreach(row IN LISTS driver_rows)
  if(NOT row MATCHES "${row_pattern}")
    message(FATAL_ERROR "options/driver_table.cpp: cannot read the row\n  ${row}\n"
            "Write each row on one line as DriverRow{\"name\", \"description\", &MakeFunction}, "
            "the name in lower case (a-z, 0-9, - and _), the description without quotes, "
            "backslashes or semicolons.")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(description "${CMAKE_MATCH_2}")
  list(APPEND QUILLON_DRIVER_NAMES "${name}")
  # roff: a backslash is \e, a minus sign \-.
  string(REPLACE "\\" "\\e" description "${description}")
  string(REPLACE "-" "\\-" description "${description}")
  string(REPLACE "-" "\\-" name "${name}")
  list(APPEND driver_entries ".B ${name}\n\\(em ${description}")
endforeach()
if(NOT QUILLON_DRIVER_NAMES)
  message(FATAL_ERROR "options/driver_table.cpp: no DriverRow{...} rows found")
endif()
list(JOIN driver_entries ";\n" driver_entries)

list(JOIN QUILLON_DRIVER_NAMES " " driver_names)

# Writes the template with its marker replaced (the marker must be there);
# an unchanged file keeps its time stamp.
function(quillon_fill_template template output marker value)
  file(READ ${template} text)
  string(FIND "${text}" "${marker}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${template}: the marker ${marker} is missing")
  endif()
  string(REPLACE "${marker}" "${value}" text "${text}")
  if(EXISTS ${output})
    file(READ ${output} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${output} "${text}")
endfunction()

# What packaging/ installs and the tests read, in every build.
set(QUILLONCTL_MANUAL_PAGE_FILE ${PROJECT_BINARY_DIR}/generated/quillonctl.1)
set(QUILLONCTL_COMPLETION_FILE ${PROJECT_BINARY_DIR}/generated/quillonctl.bash-completion)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/quillonctl.1.in ${PROJECT_SOURCE_DIR}/packaging/quillonctl.bash-completion.in)
quillon_fill_template(${PROJECT_SOURCE_DIR}/packaging/quillonctl.1.in ${QUILLONCTL_MANUAL_PAGE_FILE}
                      "@QUILLON_DRIVER_ENTRIES@" "${driver_entries}.")
quillon_fill_template(${PROJECT_SOURCE_DIR}/packaging/quillonctl.bash-completion.in ${QUILLONCTL_COMPLETION_FILE}
                      "@QUILLON_DRIVER_NAMES@" "${driver_names}")
