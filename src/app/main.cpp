/*
 * Passes the command line, program name included, to run_main and returns its result.
 */
#include <string>
#include <vector>

#include "app/app_free.hpp"

int main(int argc, char** argv) {
  return pinemoth::app::run_main(std::vector<std::string>(argv, argv + argc), pinemoth::app::run_main_window);
}
