# SPDX-License-Identifier: MIT
# Turns the built-in pictures, one for each PICTURE(name, ...) row of pictures.h, into
# constant byte arrays of the show library; the generated source is rebuilt when a
# picture changes, and CMake reads the rows again when pictures.h does.
set(SIGNALRED_PICTURE_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE PATH
  "Folder holding the .jpg pictures built into the show")
set(_picture_table ${CMAKE_CURRENT_LIST_DIR}/pictures.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_picture_table})
# A row is a line of its own: "    PICTURE(name, ...) \" (file(STRINGS) would join the
# lines the backslashes continue).
file(READ ${_picture_table} _picture_text)
string(REGEX MATCHALL "\n[ ]+PICTURE\\([ ]*[A-Za-z0-9_]+" _picture_rows "${_picture_text}")
set(SIGNALRED_PICTURES)
foreach(_row IN LISTS _picture_rows)
  string(REGEX REPLACE ".*PICTURE\\([ ]*" "" _name "${_row}")
  list(APPEND SIGNALRED_PICTURES ${_name})
endforeach()
if(NOT SIGNALRED_PICTURES)
  message(FATAL_ERROR "No PICTURE(...) row found in ${_picture_table}")
endif()

string(REPLACE ";" ", " _picture_names "${SIGNALRED_PICTURES}")
set(_picture_files)
foreach(_name IN LISTS SIGNALRED_PICTURES)
  set(_file ${SIGNALRED_PICTURE_DIR}/${_name}.jpg)
  if(NOT EXISTS ${_file})
    message(FATAL_ERROR "Built-in picture missing: ${_file}\n"
      "Every picture of ${_picture_table} (${_picture_names}) must be present as a .jpg "
      "file in ${SIGNALRED_PICTURE_DIR}; tools/pictures makes them.")
  endif()
  list(APPEND _picture_files ${_file})
endforeach()

set(_pictures_source ${CMAKE_CURRENT_BINARY_DIR}/generated/pictures.cpp)
add_custom_command(
  OUTPUT ${_pictures_source}
  COMMAND ${CMAKE_COMMAND} -DPICTURE_DIR=${SIGNALRED_PICTURE_DIR}
    "-DPICTURES=${SIGNALRED_PICTURES}" -DOUTPUT=${_pictures_source}
    -P ${CMAKE_CURRENT_LIST_DIR}/embed-pictures.cmake
  DEPENDS ${_picture_files} ${_picture_table} ${CMAKE_CURRENT_LIST_DIR}/embed-pictures.cmake
  COMMENT "Embedding the built-in pictures"
  VERBATIM)
target_sources(signalred_show PRIVATE ${_pictures_source})
