// bake_font FONT OUT: bakes the TrueType file FONT and writes the source file OUT that
// defines ShippedFontBake(). The build runs it on the shipped font.
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "render/FontBake.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: bake_font FONT OUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "bake_font: cannot open " << argv[1] << "\n";
    return 1;
  }
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  render::FontBake bake;
  std::string error;
  if (!render::BakeFont(bytes, bake, error)) {
    std::cerr << "bake_font: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  const std::string source = render::FontBakeSource(bake);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << source;
  out.close();
  if (!out) {
    std::cerr << "bake_font: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
