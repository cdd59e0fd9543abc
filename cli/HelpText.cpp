// SPDX-License-Identifier: GPL-2.0-or-later

#include "cli/HelpText.h"

namespace cli {

// The raw string begins right after its opening parenthesis, so no empty line is printed first,
// and it ends with a line break of its own. Spaces and line breaks inside it reach the terminal as
// they stand, so the columns are aligned by hand. A closing parenthesis directly followed by a
// double quote would end the literal early and must not occur in the text. The ranges and defaults
// are written out here, not taken from the constants that the parser checks, so a changed limit
// has to be changed in both places. The view refers to a literal, which lives as long as the
// program.
std::string_view helpText() {
    return R"(Usage: quadrino-convert [OPTIONS] PICTURE...

Turns each PICTURE into an HTML table fragment, lines ended by CR LF ("-" is
standard input). Pictures are told apart by contents: BMP, PNG, GIF, JPEG,
WebP, TIFF, Netpbm (PBM, PGM, PPM, PAM), icons (ICO, CUR) and metafiles (EMF,
placeable WMF). The modes table, style-sheet and frame write the same bytes
as the Quadrino window saves.

Options:
  --mode MODE             table: one cell per pixel or run (the default);
                          style-sheet: the table sized by a style sheet
                          (css, its earlier name, is taken too);
                          frame: an empty frame of the picture's size;
                          compact: the smallest exact table, cells merged
                          across columns and rows
  --scale N               compact mode: every pixel becomes N x N CSS pixels
                          (1 to 100; default 1)
  --max-bytes N           compact mode: the most bytes the output may take,
                          line ends included (k for thousands: 95k); the
                          exact table when it fits, else colours change as
                          little as it takes to fit
  --tolerance D           compact mode: neighbouring pixels whose colours
                          differ by at most D may share a cell (CIEDE2000,
                          0 to 100; about 1 is a just visible difference);
                          with --max-bytes, the most they may differ to fit
  --preview FILE.png      with --max-bytes or --tolerance, write the picture
                          as the table shows it
  --icon-size N           of an icon, convert the N x N image (1 to 256)
                          instead of the largest; other pictures ignore it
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
                          and, with --max-bytes or --tolerance, its bytes
                          and CIEDE2000 error: 94210 bytes=94602 mean=0.84
                          p99=3.10 (mean and 99th percentile over the
                          pixels that are not the background)
  -q, --quiet             no progress bar
  -v, --verbose           a line on standard error for each picture converted
  -h, --help              print this help and exit
  --version               print the version and exit

Fully transparent pixels always become cells without bgcolor: in PNG, GIF,
WebP, TIFF, PAM and icons (AND mask or alpha), and where a metafile draws
nothing. A metafile is drawn at its natural size, as in the window. Of a GIF,
WebP or TIFF the first frame or page is converted, of a Netpbm stream the
first image, of an icon the image with the most pixels (of equal ones the
deepest colour).

To paste the table into a mail message, put it on the clipboard as HTML, which
a mail composer pastes as the picture:
  quadrino-convert logo.png | xclip -selection clipboard -t text/html
  quadrino-convert logo.png | wl-copy --type text/html       (on Wayland)

Gmail clips a message past about 102 KB. To leave room for the rest of the
message and see what the reader will get:
  quadrino-convert --mode compact --max-bytes 95k --preview seen.png logo.png

Exit status: 0 when every picture was converted, 1 when any failed (the
others are still converted), 2 for a usage error.
)";
}

// The three pieces are joined by the compiler, so QUADRINO_VERSION has to be a macro that expands
// to a string literal: "0.1.0" gives one line, "quadrino-convert 0.1.0", with its line break. A
// bare number or a variable would not compile. The spaces around the macro's name matter too,
// because a name that touches the closing quote of a literal is read as that literal's suffix.
// Joined this way the text is itself a literal, so the returned view never refers to a temporary
// string, as it would if the pieces were added together at run time.
std::string_view versionText() {
    return "quadrino-convert " QUADRINO_VERSION "\n";
}

} // namespace cli
