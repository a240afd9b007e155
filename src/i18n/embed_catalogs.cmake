# cmake -DROOT=<catalogs folder> -DOUTPUT=<.cpp> -P embed_catalogs.cmake
# Writes a C++ source that holds every ROOT/<catalog>/<language>.json as a byte array, so that the
# catalogs travel inside the executable. Bytes, not string literals: the data holds line breaks,
# form feeds and invisible characters that no literal escaping should have to think about.
file(GLOB files RELATIVE ${ROOT} ${ROOT}/*/*.json)
list(SORT files)
set(arrays "")
set(entries "")
set(index 0)
foreach(relative ${files})
  get_filename_component(catalog ${relative} DIRECTORY)
  get_filename_component(language ${relative} NAME_WE)
  file(READ ${ROOT}/${relative} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char file_${index}[] = {${bytes}};\n")
  string(APPEND entries "      {\"${catalog}\", \"${language}\", view(file_${index}, sizeof file_${index})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Generated from src/i18n/catalogs by embed_catalogs.cmake; do not edit.
#include \"i18n/catalog_files.hpp\"

namespace pinemoth::i18n {
namespace {
${arrays}
std::string_view view(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}
}  // namespace

std::span<const CatalogFile> catalog_files() {
  static const CatalogFile files[] = {
${entries}  };
  return files;
}

}  // namespace pinemoth::i18n
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
