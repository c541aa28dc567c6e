/* Writes the CMYK fixtures: 40 x 8 pixels, five 8 x 8 blocks of full cyan, magenta,
 * yellow, black and 50 % black ink. sample_cmyk_adobe.jpg stores the ink inverted
 * behind an Adobe marker, as prepress software does; sample_cmyk_plain.jpg stores it
 * as is, without the marker.
 * Build and run: cc make_cmyk_jpeg.c -ljpeg -o make_cmyk_jpeg && ./make_cmyk_jpeg */
#include <stdio.h>
#include <jpeglib.h>

static void write_file(const char *name, int adobe) {
  static const unsigned char ink[5][4] = {
      {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 255}, {0, 0, 0, 128}};
  struct jpeg_compress_struct cinfo;
  struct jpeg_error_mgr jerr;
  unsigned char row[40 * 4];
  JSAMPROW rows[1] = {row};
  FILE *f = fopen(name, "wb");
  int x, c;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = 40;
  cinfo.image_height = 8;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  cinfo.write_Adobe_marker = adobe;
  for (x = 0; x < 40; x++)
    for (c = 0; c < 4; c++) row[x * 4 + c] = adobe ? 255 - ink[x / 8][c] : ink[x / 8][c];
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  fclose(f);
}

int main(void) {
  write_file("sample_cmyk_adobe.jpg", 1);
  write_file("sample_cmyk_plain.jpg", 0);
  return 0;
}
