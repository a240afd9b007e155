#pragma once
// File-name patterns of the file-open dialog, as the platform names its files. Windows programs end
// in ".exe"; elsewhere a program has no extension at all, and Tk's "*.*" there only matches names
// with a dot (and would add ".exe" to a name typed under that filter).
namespace pinemoth::platform {

const char* executable_file_pattern();
const char* any_file_pattern();

}  // namespace pinemoth::platform
