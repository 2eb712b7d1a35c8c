# Writes OUT, a source that defines qm::gameCharacters(): printable ASCII and every other
# character the files of SOURCES (a list) hold, so the font search can check that a font has
# every character the game's texts can hold.
#   cmake -DOUT=file.cpp -DSOURCES="a.cpp;b.h" -P GameCharacters.cmake
set(runs)
foreach(source ${SOURCES})
  file(READ ${source} text)
  # Runs of bytes outside printable ASCII: the UTF-8 of everything else, whole characters.
  string(REGEX MATCHALL "[^\t\n\r -~]+" found "${text}")
  list(APPEND runs ${found})
endforeach()
list(REMOVE_DUPLICATES runs)
list(SORT runs)
string(REPLACE ";" "" others "${runs}")
set(ascii " !\\\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\\\]^_`abcdefghijklmnopqrstuvwxyz{|}~")
set(content "// Written by cmake/GameCharacters.cmake from the game's sources.\n#include \"render/FontSearch.h\"\n\nnamespace qm {\n\nconst char* gameCharacters() {\n    return \"${ascii}\"\n           u8\"${others}\";\n}\n\n}  // namespace qm\n")
# Unchanged text leaves the file alone, so nothing is rebuilt for it.
if(EXISTS ${OUT})
  file(READ ${OUT} before)
endif()
if(NOT "${before}" STREQUAL "${content}")
  file(WRITE ${OUT} "${content}")
endif()
