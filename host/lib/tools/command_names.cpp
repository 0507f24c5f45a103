// Writes the name of every host command, one a line in the table's order,
// to the file named by its one argument: the page tests hold the browser
// stand-in to this list instead of reading the table's source.
#include <cstdio>
#include <fstream>

#include "ovra/command_table.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ovra-command-names OUT\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  for (const ovra::CommandRow& row : ovra::command_rows()) out << row.name << '\n';
  out.close();
  if (!out) {
    std::fprintf(stderr, "ovra-command-names: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
