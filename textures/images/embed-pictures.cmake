# SPDX-License-Identifier: MIT
# Script mode (cmake -P): writes OUTPUT, a C++ source with one constant byte array
# <name>Image and its length <name>ImageSize per picture PICTURE_DIR/<name>.jpg.
set(_text "// Generated from the built-in pictures; do not edit.\n")
string(APPEND _text "#include \"textures/images/pictures.h\"\n")
foreach(_name IN LISTS PICTURES)
  set(_file ${PICTURE_DIR}/${_name}.jpg)
  file(SIZE ${_file} _size)
  if(_size EQUAL 0)
    message(FATAL_ERROR "Built-in picture is empty: ${_file}")
  endif()
  file(READ ${_file} _hex HEX)
  # Sixteen bytes a line, each as 0xNN.
  string(REGEX REPLACE "(................................)" "\\1\n" _hex "${_hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _hex "${_hex}")
  string(APPEND _text "\nconst unsigned char ${_name}Image[] = {\n${_hex}\n};\n")
  string(APPEND _text "const unsigned long ${_name}ImageSize = ${_size};\n")
endforeach()
file(WRITE ${OUTPUT}.tmp "${_text}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
