# Writes the bytes of IN into OUT as a C++ array NAME (and NAME##Size), in namespace qm:
#   cmake -DIN=file -DOUT=file.cpp -DNAME=kName -P EmbedFile.cmake
file(READ "${IN}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.new" "// Made from ${IN} at build time: edit that file, not this one.\n"
  "namespace qm {\nextern const unsigned char ${NAME}[] = {\n${bytes}0};\n"
  "extern const unsigned long ${NAME}Size = ${size};\n}  // namespace qm\n")
file(RENAME "${OUT}.new" "${OUT}")
