#include "cli/HelpText.h"

namespace cli {

std::string_view helpText() {
    return R"(Usage: quadrino-convert [OPTIONS] PICTURE...

Turns each PICTURE (BMP, PNG, GIF or JPEG, told apart by contents; "-" is
standard input) into an HTML table fragment, lines ended by CR LF. The modes
table, css and frame write the same bytes as the Quadrino window saves.

Options:
  --mode MODE             table: one cell per pixel or run (the default);
                          css: the table sized by a style sheet;
                          frame: an empty frame of the picture's size;
                          compact: the smallest exact table, cells merged
                          across columns and rows
  --scale N               compact mode: every pixel becomes N x N CSS pixels
                          (1 to 100; default 1)
  --page                  a whole HTML5 document that opens in a browser as
                          it is, titled with the picture's name
  --background COLOR      the colour whose cells get no bgcolor: RRGGBB or
                          #RRGGBB (red, green, blue), or none; default FFFFFF
  --background-at X,Y     take the background colour from that pixel
  --vertical              row heights as percentages of the table
  --horizontal            first-row cell widths as percentages of the table
  -o, --output FILE       write to FILE ("-" is standard output, the default);
                          FILE is replaced only once the whole output is written
  --output-dir DIR        write each picture to DIR/NAME.html, NAME being the
                          picture's name without its extension; the pictures
                          are converted in parallel
  --size                  print each output's size (characters without line
                          ends, as the window's caption shows) instead of it
  -q, --quiet             no progress bar
  -v, --verbose           a line on standard error for each picture converted
  -h, --help              print this help and exit
  --version               print the version and exit

Fully transparent pixels of PNG and GIF pictures always become cells without
bgcolor. Icons and metafiles are refused.

Exit status: 0 when every picture was converted, 1 when any failed (the
others are still converted), 2 for a usage error.
)";
}

std::string_view versionText() {
    return "quadrino-convert " QUADRINO_VERSION "\n";
}

} // namespace cli
