// Placeholder until the Windows half of the durable replace lands: a plain write and rename.
#include <fstream>

#include "free_core/settings_files.hpp"

namespace pinemoth::free_core {
namespace fs = std::filesystem;

void replace_file_durably(const fs::path& target, const fs::path& temporary, std::string_view content) {
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    if (!out) throw fs::filesystem_error("cannot write", temporary, std::make_error_code(std::errc::io_error));
  }
  fs::rename(temporary, target);
}

void copy_file_with_times(const fs::path& source, const fs::path& destination) {
  fs::copy_file(source, destination, fs::copy_options::none);
  fs::last_write_time(destination, fs::last_write_time(source));
}

}  // namespace pinemoth::free_core
