/*
 * Builds the H_Kestrane window and handles its buttons. The constructor creates the captions, then
 * the text fields, which it records by name for FieldByName, then the buttons. Each button
 * callback casts its user data back to TMainWindow and calls an On*Click method. Converting runs
 * Texts into BuildVorlentaCall and then CallVorlenta on the Vorlenta export, and it shows either
 * the result or the build or exception message through show_error_. Both choose buttons go through
 * ChooseSource and SourceChosen, and counting passes the source text to GetTIFFcount.
 */
#include "testapp/main_window.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <sys/stat.h>

#include <cstdlib>
#include <exception>

#include "kestrane.h"

namespace kestrane::testapp {

namespace {

constexpr int kTextSize = 11;
constexpr int kFieldHeight = 21;

// A caption standing at (x, y); its box fits the text unless a size is given (then it wraps).
Fl_Box* MakeLabel(int x, int y, const std::string& caption, Fl_Font font = FL_HELVETICA, int size = kTextSize,
                  Fl_Color colour = FL_FOREGROUND_COLOR, int w = 0, int h = 0) {
  // A positive width selects a fixed, wrapping box of w by h. Zero means the box is fitted to the
  // caption.
  const bool wrap = w > 0;
  Fl_Box* label = new Fl_Box(FL_NO_BOX, x, y, wrap ? w : 1, wrap ? h : 1, nullptr);
  label->copy_label(caption.c_str());
  label->labelfont(font);
  label->labelsize(size);
  label->labelcolor(colour);
  label->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP | (wrap ? FL_ALIGN_WRAP : 0));
  if (!wrap) {
    // measure_label overwrites w and h with the caption's extent. The box then takes that size
    // plus 2 pixels of width.
    label->measure_label(w, h);
    label->size(w + 2, h);
  }
  return label;
}

Fl_Button* MakeButton(int x, int y, int w, int h, const char* caption, bool bold, Fl_Callback* click, void* window) {
  Fl_Button* button = new Fl_Button(x, y, w, h, caption);
  button->labelsize(kTextSize);
  if (bold) button->labelfont(FL_HELVETICA_BOLD);
  // The window pointer travels as the callback's user data. Each lambda passed here casts it back
  // to reach the handler.
  button->callback(click, window);
  return button;
}

// stat follows links, and only regular files count. A folder's name therefore reads as not
// existing, and it can get the default extension.
bool IsExistingFile(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  // TMPDIR is used when it is set and not empty; otherwise the fallback is /tmp.
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// The text is taken by its size() rather than up to the first NUL byte, so embedded NULs are kept.
std::string TextOf(const Fl_Input* field) { return std::string(field->value(), static_cast<std::size_t>(field->size())); }

// Shows the hourglass until the handler leaves, whichever way it leaves.
class WaitCursor {
 public:
  explicit WaitCursor(Fl_Window* window) : window_(window) {
    window_->cursor(FL_CURSOR_WAIT);
    window_->redraw();
    // Flushing makes the hourglass appear before the blocking work in the handler starts.
    Fl::flush();
  }
  // Running in the destructor, the cursor reset also happens when the handler leaves by an
  // exception.
  ~WaitCursor() { window_->cursor(FL_CURSOR_DEFAULT); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  Fl_Window* window_;
};

}  // namespace

TMainWindow::TMainWindow(char decimal_separator)
    : Fl_Double_Window(398, 252, 585, 514, "H_Vorlenta - A test program for the dll Kestrane"),
      open_dialog(Fl_Native_File_Chooser::BROWSE_FILE),
      colour_caption_(BackgroundColourCaption(decimal_separator)),
      show_error_([](const std::string& message) { fl_alert("%s", message.c_str()); }) {
  color(FL_BACKGROUND_COLOR);
  labelsize(kTextSize);

  open_dialog.title("select an imagefile ... ");
  open_dialog.directory(TemporaryFolder().c_str());
  // The bracket classes make the JPEG pattern match any letter case, for example photo.JPG.
  open_dialog.filter("JPEG files\t*.[jJ][pP][gG]\nAll files\t*");

  // Captions first: they take no focus, so the focus order below is the creation order of
  // the fields and buttons.
  const Fl_Color red = FL_RED;
  source_label = MakeLabel(20, 10, "The selected image-file ...", FL_HELVETICA_BOLD);
  target_label = MakeLabel(20, 46, "The resulting pdf-file ...", FL_HELVETICA_BOLD);
  result_label = MakeLabel(20, 88, "The resulting value ...", FL_HELVETICA_BOLD, kTextSize, red);
  title_label = MakeLabel(15, 124, "title");
  author_label = MakeLabel(137, 124, "Author");
  keywords_label = MakeLabel(262, 124, "Keywords");
  subject_label = MakeLabel(383, 124, "subject");
  position_label = MakeLabel(15, 162, "top...centered (0...1...2)");
  transparency_label = MakeLabel(137, 162, "Transparency");
  width_label = MakeLabel(260, 161, "width in pixels");
  height_label = MakeLabel(383, 161, "height in pixels");
  paper_format_label = MakeLabel(16, 204, "format");
  border_label = MakeLabel(136, 204, "border");
  tiff_page_label = MakeLabel(260, 204, "which tiffpage");
  compress_label = MakeLabel(384, 204, "compress");
  printing_label = MakeLabel(20, 247, "printing");
  copying_label = MakeLabel(85, 246, "copying");
  changing_label = MakeLabel(157, 246, "changing");
  comments_label = MakeLabel(224, 247, "comments");
  encryption_label = MakeLabel(383, 246, "encrypt 0/1/2/3 = no/40/128/aes");
  master_password_label = MakeLabel(20, 286, "master password");
  user_password_label = MakeLabel(130, 286, "user password");
  red_label = MakeLabel(260, 325, "red");
  green_label = MakeLabel(260, 345, "green");
  blue_label = MakeLabel(262, 362, "blue");
  // Passing a size makes this caption wrap inside an 81 by 33 box.
  permissions_label = MakeLabel(288, 256, "0=allowed 1=not allowed", FL_HELVETICA, kTextSize, FL_FOREGROUND_COLOR, 81, 33);
  colour_label = MakeLabel(262, 299, colour_caption_);
  more_info_label = MakeLabel(388, 316, "If you want to know more about this function please read the file kestrane.txt..",
                     FL_HELVETICA_BOLD, 12, FL_FOREGROUND_COLOR, 117, 74);
  quick_start_label = MakeLabel(16, 400,
                      "For quick success: Select an image file... select a target file name... click on "
                      "\"Start converting to pdf\"... if you want more please read in file kestrane.txt",
                      FL_HELVETICA_BOLD, 13, red, 537, 65);

  // Every field is registered in fields_by_name_ under its name. The names given below are all
  // distinct, so no entry is overwritten.
  auto field = [this](const char* name, int x, int y, int w, const char* start = "") {
    Fl_Input* input = new Fl_Input(x, y, w, kFieldHeight);
    input->textsize(kTextSize);
    input->value(start);
    fields_by_name_[name] = input;
    return input;
  };
  // With ',' as the separator this is "1,0", which the red, green and blue fields start with.
  const std::string colour_start = ColourStartText(decimal_separator);

  // The focus order follows this creation order, from the source field through the buttons to the
  // comments field, which is created last.
  source_field = field("source", 15, 23, 394);
  load_button = MakeButton(16, 332, 193, 25, "load an image-file ...", true,
      [](Fl_Widget*, void* window) { static_cast<TMainWindow*>(window)->OnLoadClick(); }, this);
  convert_button = MakeButton(15, 362, 192, 25, "Start converting to pdf ...", true,
      [](Fl_Widget*, void* window) { static_cast<TMainWindow*>(window)->OnConvertClick(); }, this);
  result_field = field("result", 15, 100, 134);
  result_field->textfont(FL_HELVETICA_BOLD);
  result_field->textcolor(red);
  target_field = field("target", 15, 59, 493);
  title_field = field("title", 15, 137, 117);
  author_field = field("author", 137, 137, 118);
  keywords_field = field("keywords", 260, 137, 118);
  position_field = field("position", 15, 175, 117);
  border_field = field("border", 137, 218, 118);
  transparency_field = field("transparency", 137, 175, 118);
  width_field = field("width", 260, 175, 118);
  height_field = field("height", 383, 175, 122);
  printing_field = field("printing", 15, 260, 59, "0");
  copying_field = field("copying", 85, 260, 60, "0");
  changing_field = field("changing", 157, 260, 59, "0");
  encryption_field = field("encryption", 383, 260, 122);
  master_password_field = field("master_password", 15, 299, 110);
  user_password_field = field("user_password", 130, 299, 111);
  subject_field = field("subject", 383, 137, 122);
  red_field = field("red", 299, 325, 46, colour_start.c_str());
  green_field = field("green", 299, 345, 46, colour_start.c_str());
  blue_field = field("blue", 299, 364, 46, colour_start.c_str());
  paper_format_field = field("paper_format", 15, 218, 111);
  tiff_page_field = field("tiff_page", 260, 218, 118);
  compress_field = field("compress", 383, 218, 122);

  // Widgets created until count_panel->end() become children of the panel. Their positions are
  // still given in window coordinates, which is why the panel's 290 and 85 are added to each
  // offset.
  count_panel = new Fl_Group(290, 85, 215, 34);
  count_panel->box(FL_THIN_UP_BOX);
  count_button = MakeButton(290 + 7, 85 + 7, 86, 20, "GetTIFFcount", false,
      [](Fl_Widget*, void* window) { static_cast<TMainWindow*>(window)->OnCountClick(); }, this);
  tiff_count_field = field("tiff_count", 290 + 98, 85 + 7, 39);
  tiff_count_label = MakeLabel(290 + 143, 85 + 7, "tiff-pages");
  // Closing the panel makes the window the current group again, so select_button and
  // comments_field are added to the window itself.
  count_panel->end();

  select_button = MakeButton(416, 24, 89, 25, "Select a file", true,
      [](Fl_Widget*, void* window) { static_cast<TMainWindow*>(window)->OnSelectClick(); }, this);
  comments_field = field("comments", 224, 260, 59, "0");
  // This closes the window's group. The window owns the widgets created above with new and deletes
  // them with itself.
  end();
}

Fl_Input* TMainWindow::FieldByName(const std::string& name) const {
  const auto found = fields_by_name_.find(name);
  // An unknown name gives null, and the self-test uses that to exit with 2.
  return found == fields_by_name_.end() ? nullptr : found->second;
}

// Every field except result and tiff_count is copied, since those two only show the exports'
// answers.
FormTexts TMainWindow::Texts() const {
  FormTexts t;
  t.source = TextOf(source_field);
  t.target = TextOf(target_field);
  t.title = TextOf(title_field);
  t.author = TextOf(author_field);
  t.keywords = TextOf(keywords_field);
  t.paper_format = TextOf(paper_format_field);
  t.tiff_page = TextOf(tiff_page_field);
  t.compress = TextOf(compress_field);
  t.position = TextOf(position_field);
  t.border = TextOf(border_field);
  t.transparency = TextOf(transparency_field);
  t.width = TextOf(width_field);
  t.height = TextOf(height_field);
  t.printing = TextOf(printing_field);
  t.copying = TextOf(copying_field);
  t.changing = TextOf(changing_field);
  t.encryption = TextOf(encryption_field);
  t.master_password = TextOf(master_password_field);
  t.user_password = TextOf(user_password_field);
  t.subject = TextOf(subject_field);
  t.red = TextOf(red_field);
  t.green = TextOf(green_field);
  t.blue = TextOf(blue_field);
  t.comments = TextOf(comments_field);
  return t;
}

void TMainWindow::SourceChosen(const std::string& file_name) {
  source_field->value(file_name.c_str());
  // The proposed target is the whole source name plus ".pdf", so "/tmp/a.jpg" becomes
  // "/tmp/a.jpg.pdf".
  target_field->value(TargetForSource(file_name).c_str());
}

void TMainWindow::ChooseSource() {
  // Result and target are cleared before the dialog opens, so they stay empty even when the choice
  // is cancelled.
  result_field->value("");
  target_field->value("");
  if (open_dialog.show() != 0) return;  // cancelled, or the dialog could not open
  const char* chosen = open_dialog.filename();
  if (chosen == nullptr || *chosen == '\0') return;
  // A chosen name with no extension that is not an existing file gets ".jpg": "/tmp/scan" becomes
  // "/tmp/scan.jpg", and the target becomes "/tmp/scan.jpg.pdf".
  SourceChosen(WithDefaultExtension(chosen, "jpg", IsExistingFile(chosen)));
}

void TMainWindow::OnLoadClick() { ChooseSource(); }
void TMainWindow::OnSelectClick() { ChooseSource(); }

void TMainWindow::OnCountClick() {
  // The count is cleared first. Whatever GetTIFFcount returns, negative values included, is then
  // shown as decimal text.
  tiff_count_field->value("");
  const int count = GetTIFFcount(TextOf(source_field).c_str());
  tiff_count_field->value(std::to_string(count).c_str());
}

void TMainWindow::OnConvertClick() {
  result_field->value("");
  // The redraw runs before WaitCursor's flush, so the old result disappears before the long call
  // starts.
  result_field->redraw();
  std::string error;
  try {
    // The wait cursor lives inside the try block, so it is gone by the time show_error_ displays a
    // message.
    WaitCursor wait(this);
    // A build error is a field's invalid-number message, and Vorlenta is then not called at all.
    const VorlentaCallOrError built = BuildVorlentaCall(Texts());
    if (built.call) {
      const int result = CallVorlenta(&::Vorlenta, *built.call);
      result_field->value(std::to_string(result).c_str());
    } else {
      error = built.error;
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Errors from the build and exceptions from the call both reach the same handler: a message box,
  // or the collector that the self-test installs.
  if (!error.empty()) show_error_(error);
}

}  // namespace kestrane::testapp
