# SPDX-License-Identifier: MIT
# Turns the seven pictures (logo.jpg ... silhouette.jpg) into constant byte arrays
# of the show library; the generated source is rebuilt when a picture changes.
set(SIGNALRED_PICTURE_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE PATH
  "Folder holding the seven .jpg pictures built into the show")
set(SIGNALRED_PICTURES logo title panel emblem photo poster silhouette)

string(REPLACE ";" ", " _picture_names "${SIGNALRED_PICTURES}")
set(_picture_files)
foreach(_name IN LISTS SIGNALRED_PICTURES)
  set(_file ${SIGNALRED_PICTURE_DIR}/${_name}.jpg)
  if(NOT EXISTS ${_file})
    message(FATAL_ERROR "Built-in picture missing: ${_file}\n"
      "All seven pictures (${_picture_names}) must be present as .jpg files "
      "in ${SIGNALRED_PICTURE_DIR}; tools/pictures makes them.")
  endif()
  list(APPEND _picture_files ${_file})
endforeach()

set(_pictures_source ${CMAKE_CURRENT_BINARY_DIR}/generated/pictures.cpp)
add_custom_command(
  OUTPUT ${_pictures_source}
  COMMAND ${CMAKE_COMMAND} -DPICTURE_DIR=${SIGNALRED_PICTURE_DIR}
    "-DPICTURES=${SIGNALRED_PICTURES}" -DOUTPUT=${_pictures_source}
    -P ${CMAKE_CURRENT_LIST_DIR}/embed-pictures.cmake
  DEPENDS ${_picture_files} ${CMAKE_CURRENT_LIST_DIR}/embed-pictures.cmake
  COMMENT "Embedding the built-in pictures"
  VERBATIM)
target_sources(signalred_show PRIVATE ${_pictures_source})
