// Loading an image file into a document: the type of the file picks its reader, and the reader
// builds the image XObject in the document's object store.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/errors.h"
#include "engine/pdf_image.h"
#include "engine/stream.h"

namespace kestrane {

class TPDFDocument;

// A reader of one file type: builds the image from the stream and answers whether it did; when
// it did not, it may store the reason in `why` (never null). Index is the TIFF page (counted
// from 1; -1 renders the whole file through GDI+) or the PNG reader's mode; the other readers
// ignore it.
using TImageReader = bool (*)(TPDFImage& image, TStream& stream, int index, Failure* why);

// The reader of a format code of DetectImageFormat; nullptr for the unknown type and for the
// types whose reader is not part of the library yet (such a file gives no image).
TImageReader ImageReaderFor(int format);

// Builds the image's XObject from the stream (positioned anywhere); true when it was built and
// Reference is set.
bool LoadImageFromStream(TPDFImage& image, TStream& stream, int index);
// The same, answering why the image was not built: an unknown format, what the reader raised,
// the reason the reader gave, or else RefusalReason's generic one. No failure when the image
// was built.
Failure LoadImageWithReason(TPDFImage& image, TStream& stream, int index);

// A new resource name for an image of the document: "RiruvAZIIm" and eight lower-case
// hexadecimal digits. Moves the document's name counter on.
std::string NewImageResourceName(TPDFDocument& document);

// Creates an image in the document's store with a new name and the given compression switch,
// loads it and, when that succeeds, appends it to the document's image list and answers it;
// nullptr otherwise (objects made by a failed load stay in the store, unreferenced).
std::shared_ptr<TPDFImage> AddImage(TPDFDocument& document, TStream& stream, int index, int compress);
// The same with the loading done by `load` (true when it built the image).
std::shared_ptr<TPDFImage> AddImageWith(TPDFDocument& document, int compress,
                                        const std::function<bool(TPDFImage&)>& load);

// AddImage on the file of that UTF-8 name with the document's image-compression switch;
// nullptr when no such file exists (or the name names no file: IsUsableFileName), it cannot be
// opened or read, or anything goes wrong while loading. `why`, when given, receives the reason:
// no failure when the image was added, except for an image added although its picture is not
// whole (its unreadable_reason).
std::shared_ptr<TPDFImage> AddImageFromFile(TPDFDocument& document, const std::string& name, int index,
                                            Failure* why = nullptr);

}  // namespace kestrane
