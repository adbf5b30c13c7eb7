/*
 * Kestrane: one image file (TIFF, PNG, JPEG, GIF, BMP, EMF or placeable WMF) into one PDF file.
 *
 * This is the only header a caller needs. Both functions take zero-terminated 8-bit texts
 * (UTF-8 on Linux, the system code page on Windows); a null pointer reads as an empty text.
 * The texts are read only during the call. Calls are serialised inside the library: one
 * conversion runs at a time per process.
 */
#ifndef KESTRANE_H
#define KESTRANE_H

#if defined(_WIN32) && !defined(_WIN64)
#define KESTRANE_CALL __stdcall
#else
#define KESTRANE_CALL
#endif

#if defined(_WIN32)
#define KESTRANE_API __declspec(dllexport)
#else
#define KESTRANE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of Vorlenta. */
#define KESTRANE_OK 1                  /* the PDF file was written */
#define KESTRANE_SOURCE_MISSING 9001   /* SourceFile names no existing regular file (or is not valid UTF-8) */
#define KESTRANE_BAD_COLOUR 9002       /* Red, Green or Blue is not a number in the machine's notation */
#define KESTRANE_BAD_TARGET 9003       /* TargetFile lacks ".PDF", or names the source file itself
                                          (also through a link) */
#define KESTRANE_BAD_EXTENSION 9004    /* the source extension is not one of the eight accepted */
#define KESTRANE_PAGE_BEYOND 9005      /* the TIFF page lies beyond the page count */
#define KESTRANE_TOO_MANY_PAGES 9006   /* the TIFF page count is 9001 or more */
#define KESTRANE_IMAGE_UNREADABLE 9007 /* a page's image could not be read; the PDF was written anyway */
#define KESTRANE_WRITE_FAILED 9008     /* the target could not be written */
#define KESTRANE_ENCRYPT_FAILED 9009   /* encryption failed; no unencrypted result is left */
#define KESTRANE_INTERNAL_ERROR 9010   /* any other internal failure */
#define KESTRANE_NO_ROOM 9011          /* the page arguments leave no page or no picture area,
                                          or ask for a page side above 14400 points (the largest
                                          page readers accept); nothing was written and the target
                                          keeps its old content. Without PaperFormat the page is
                                          the picture area (Width x Height, or with Width 0 the
                                          picture's own size) with Border added on every side;
                                          refused: a Width other than 0 with a Width or Height of
                                          0 or less, a page side of 0 or less (a negative Border
                                          takes from each side), and a page side above 14400
                                          points, except that a picture kept at its own size
                                          (Width 0) may be larger when Border is 0 or less. With
                                          PaperFormat: a Border of half the paper's width or
                                          height or more. */

/* The TiffPage value that converts every page of a TIFF file, one PDF page each. */
#define KESTRANE_EVERY_PAGE 99999

/*
 * Converts SourceFile into the PDF file TargetFile.
 *
 *  SourceFile      path of the image; its extension (any case) must be .TIF, .TIFF, .PNG,
 *                  .JPG, .GIF, .WMF, .BMP or .EMF; the type itself is recognised from content.
 *  TargetFile      path of the PDF to write; must contain ".PDF" (any case). Blank: the
 *                  source path followed by ".pdf". A symbolic link is written through: the
 *                  file it names (after at most 40 links) is replaced in its own folder, or
 *                  made when its folder exists, and the link stays.
 *  TiffPage        TIFF page counted from 1 (0 means 1); KESTRANE_EVERY_PAGE (99999)
 *                  converts every page; -1 renders the whole TIFF as one image. Ignored for
 *                  other sources.
 *  Title, Author, Subject, Keywords
 *                  document information. A blank title becomes the source file name less its
 *                  last four characters; blank keywords become "<base name> <extension>";
 *                  an empty author becomes "Kestrane".
 *  Border          border in points on every side of the image. Without PaperFormat, a
 *                  border not below the picture's pixel width or height becomes half its
 *                  smaller side. A negative border makes the page smaller than the picture
 *                  area, whose edges the page then cuts off.
 *  PaperFormat     paper name (A0..A10, B0..B10, LETTER, LEGAL, LEDGER, ...), any case,
 *                  blanks round it ignored, optionally with LANDSCAPE; when given, Width and
 *                  Height are ignored. A name not in the table keeps the Letter page size.
 *  Width, Height   size in points of the image area; Width 0 takes the image's pixel size
 *                  (Height is then not used); otherwise both must be above 0. A page side
 *                  may not exceed 14400 points (see KESTRANE_NO_ROOM).
 *  Red, Green, Blue
 *                  background colour components from 0 to 1, written with the machine's
 *                  decimal separator; empty means 1.
 *  Position        0 near the top, 1 centred, 2 below a full border (others: 1).
 *  Transparency    0 to 100 percent (others: 0).
 *  Compress        1 compresses fonts, images and page content.
 *  Printing, Copying, Changing, Comments
 *                  0 allows, any other value denies.
 *  Encryption      0 none, 1 RC4 40-bit, 2 RC4 128-bit, 3 AES 128-bit (others: 0).
 *  MasterPassword, UserPassword
 *                  owner and user passwords of the encryption. A password whose every
 *                  character exists in PDFDocEncoding is stored in it, as PDF readers
 *                  encode a typed password ("\xE2\x82\xAC" for the euro sign becomes 0xA0); any
 *                  other password is used as its UTF-8 bytes.
 *
 * Returns one of the KESTRANE_* codes above.
 */
KESTRANE_API int KESTRANE_CALL Vorlenta(const char* SourceFile, const char* TargetFile, int TiffPage,
                                        const char* Title, const char* Author, const char* Subject,
                                        const char* Keywords, int Border, const char* PaperFormat,
                                        int Width, int Height, const char* Red, const char* Green,
                                        const char* Blue, int Position, int Transparency,
                                        int Compress, int Printing, int Copying, int Changing,
                                        int Comments, int Encryption, const char* MasterPassword,
                                        const char* UserPassword);

/*
 * Counts the pages of a TIFF file.
 * Returns the page count (0 when the file cannot be read as an image), 9001 when no such
 * regular file exists or the name is not valid UTF-8, or 9004 when the name does not end in
 * .TIF or .TIFF (any case).
 */
KESTRANE_API int KESTRANE_CALL GetTIFFcount(const char* FileName);

#ifdef __cplusplus
}
#endif

#endif /* KESTRANE_H */
