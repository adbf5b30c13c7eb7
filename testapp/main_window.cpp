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
constexpr int kEditHeight = 21;

// A caption standing at (x, y); its box fits the text unless a size is given (then it wraps).
Fl_Box* MakeLabel(int x, int y, const std::string& caption, Fl_Font font = FL_HELVETICA, int size = kTextSize,
                  Fl_Color colour = FL_FOREGROUND_COLOR, int w = 0, int h = 0) {
  const bool wrap = w > 0;
  Fl_Box* label = new Fl_Box(FL_NO_BOX, x, y, wrap ? w : 1, wrap ? h : 1, nullptr);
  label->copy_label(caption.c_str());
  label->labelfont(font);
  label->labelsize(size);
  label->labelcolor(colour);
  label->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP | (wrap ? FL_ALIGN_WRAP : 0));
  if (!wrap) {
    label->measure_label(w, h);
    label->size(w + 2, h);
  }
  return label;
}

Fl_Button* MakeButton(int x, int y, int w, int h, const char* caption, bool bold, Fl_Callback* click, void* form) {
  Fl_Button* button = new Fl_Button(x, y, w, h, caption);
  button->labelsize(kTextSize);
  if (bold) button->labelfont(FL_HELVETICA_BOLD);
  button->callback(click, form);
  return button;
}

bool IsExistingFile(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

std::string TextOf(const Fl_Input* edit) { return std::string(edit->value(), static_cast<std::size_t>(edit->size())); }

// Shows the hourglass until the handler leaves, whichever way it leaves.
class WaitCursor {
 public:
  explicit WaitCursor(Fl_Window* window) : window_(window) {
    window_->cursor(FL_CURSOR_WAIT);
    window_->redraw();
    Fl::flush();
  }
  ~WaitCursor() { window_->cursor(FL_CURSOR_DEFAULT); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  Fl_Window* window_;
};

}  // namespace

TForm1::TForm1(char decimal_separator)
    : Fl_Double_Window(398, 252, 585, 514, "H_Vorlenta - A test program for the dll Kestrane"),
      OpenDialog1(Fl_Native_File_Chooser::BROWSE_FILE),
      colour_caption_(BackgroundColourCaption(decimal_separator)),
      show_error_([](const std::string& message) { fl_alert("%s", message.c_str()); }) {
  color(FL_BACKGROUND_COLOR);
  labelsize(kTextSize);

  OpenDialog1.title("select an imagefile ... ");
  OpenDialog1.directory(TemporaryFolder().c_str());
  OpenDialog1.filter("JPEG files\t*.[jJ][pP][gG]\nAll files\t*");

  // Captions first: they take no focus, so the focus order below is the creation order of
  // the fields and buttons.
  const Fl_Color red = FL_RED;
  Label2 = MakeLabel(20, 10, "The selected image-file ...", FL_HELVETICA_BOLD);
  Label4 = MakeLabel(20, 46, "The resulting pdf-file ...", FL_HELVETICA_BOLD);
  Label3 = MakeLabel(20, 88, "The resulting value ...", FL_HELVETICA_BOLD, kTextSize, red);
  Label5 = MakeLabel(15, 124, "title");
  Label6 = MakeLabel(137, 124, "Author");
  Label7 = MakeLabel(262, 124, "Keywords");
  Label20 = MakeLabel(383, 124, "subject");
  Label11 = MakeLabel(15, 162, "top...centered (0...1...2)");
  Transparency = MakeLabel(137, 162, "Transparency");
  Label12 = MakeLabel(260, 161, "width in pixels");
  Label13 = MakeLabel(383, 161, "height in pixels");
  Label8 = MakeLabel(16, 204, "format");
  border = MakeLabel(136, 204, "border");
  Label9 = MakeLabel(260, 204, "which tiffpage");
  Label10 = MakeLabel(384, 204, "compress");
  Label14 = MakeLabel(20, 247, "printing");
  Label15 = MakeLabel(85, 246, "copying");
  Label16 = MakeLabel(157, 246, "changing");
  Label27 = MakeLabel(224, 247, "comments");
  Label17 = MakeLabel(383, 246, "encrypt 0/1/2/3 = no/40/128/aes");
  Label18 = MakeLabel(20, 286, "master password");
  Label19 = MakeLabel(130, 286, "user password");
  Label22 = MakeLabel(260, 325, "red");
  Label23 = MakeLabel(260, 345, "green");
  Label24 = MakeLabel(262, 362, "blue");
  Label28 = MakeLabel(288, 256, "0=allowed 1=not allowed", FL_HELVETICA, kTextSize, FL_FOREGROUND_COLOR, 81, 33);
  Label21 = MakeLabel(262, 299, colour_caption_);
  Label1 = MakeLabel(388, 316, "If you want to know more about this function please read the file kestrane.txt..",
                     FL_HELVETICA_BOLD, 12, FL_FOREGROUND_COLOR, 117, 74);
  Label26 = MakeLabel(16, 400,
                      "For quick success: Select an image file... select a target file name... click on "
                      "\"Start converting to pdf\"... if you want more please read in file Kestrane.txt",
                      FL_HELVETICA_BOLD, 13, red, 537, 65);

  auto edit = [this](const char* name, int x, int y, int w, const char* start = "") {
    Fl_Input* input = new Fl_Input(x, y, w, kEditHeight);
    input->textsize(kTextSize);
    input->value(start);
    edits_[name] = input;
    return input;
  };
  const std::string colour_start = ColourStartText(decimal_separator);

  Edit1 = edit("Edit1", 15, 23, 394);
  Button1 = MakeButton(16, 332, 193, 25, "load an image-file ...", true,
                       [](Fl_Widget*, void* form) { static_cast<TForm1*>(form)->Button1Click(); }, this);
  Button2 = MakeButton(15, 362, 192, 25, "Start converting to pdf ...", true,
                       [](Fl_Widget*, void* form) { static_cast<TForm1*>(form)->Button2Click(); }, this);
  Edit2 = edit("Edit2", 15, 100, 134);
  Edit2->textfont(FL_HELVETICA_BOLD);
  Edit2->textcolor(red);
  Edit3 = edit("Edit3", 15, 59, 493);
  Edit4 = edit("Edit4", 15, 137, 117);
  Edit5 = edit("Edit5", 137, 137, 118);
  Edit6 = edit("Edit6", 260, 137, 118);
  Edit10 = edit("Edit10", 15, 175, 117);
  Edit11 = edit("Edit11", 137, 218, 118);
  Edit12 = edit("Edit12", 137, 175, 118);
  Edit13 = edit("Edit13", 260, 175, 118);
  Edit14 = edit("Edit14", 383, 175, 122);
  Edit15 = edit("Edit15", 15, 260, 59, "0");
  Edit16 = edit("Edit16", 85, 260, 60, "0");
  Edit17 = edit("Edit17", 157, 260, 59, "0");
  Edit18 = edit("Edit18", 383, 260, 122);
  Edit19 = edit("Edit19", 15, 299, 110);
  Edit20 = edit("Edit20", 130, 299, 111);
  Edit21 = edit("Edit21", 383, 137, 122);
  Edit22 = edit("Edit22", 299, 325, 46, colour_start.c_str());
  Edit23 = edit("Edit23", 299, 345, 46, colour_start.c_str());
  Edit24 = edit("Edit24", 299, 364, 46, colour_start.c_str());
  Edit7 = edit("Edit7", 15, 218, 111);
  Edit8 = edit("Edit8", 260, 218, 118);
  Edit9 = edit("Edit9", 383, 218, 122);

  Panel1 = new Fl_Group(290, 85, 215, 34);
  Panel1->box(FL_THIN_UP_BOX);
  Button3 = MakeButton(290 + 7, 85 + 7, 86, 20, "GetTIFFcount", false,
                       [](Fl_Widget*, void* form) { static_cast<TForm1*>(form)->Button3Click(); }, this);
  Edit25 = edit("Edit25", 290 + 98, 85 + 7, 39);
  Label25 = MakeLabel(290 + 143, 85 + 7, "tiff-pages");
  Panel1->end();

  Button4 = MakeButton(416, 24, 89, 25, "Select a file", true,
                       [](Fl_Widget*, void* form) { static_cast<TForm1*>(form)->Button4Click(); }, this);
  Edit26 = edit("Edit26", 224, 260, 59, "0");
  end();
}

Fl_Input* TForm1::EditByName(const std::string& name) const {
  const auto found = edits_.find(name);
  return found == edits_.end() ? nullptr : found->second;
}

FormTexts TForm1::Texts() const {
  FormTexts t;
  t.Edit1 = TextOf(Edit1);
  t.Edit3 = TextOf(Edit3);
  t.Edit4 = TextOf(Edit4);
  t.Edit5 = TextOf(Edit5);
  t.Edit6 = TextOf(Edit6);
  t.Edit7 = TextOf(Edit7);
  t.Edit8 = TextOf(Edit8);
  t.Edit9 = TextOf(Edit9);
  t.Edit10 = TextOf(Edit10);
  t.Edit11 = TextOf(Edit11);
  t.Edit12 = TextOf(Edit12);
  t.Edit13 = TextOf(Edit13);
  t.Edit14 = TextOf(Edit14);
  t.Edit15 = TextOf(Edit15);
  t.Edit16 = TextOf(Edit16);
  t.Edit17 = TextOf(Edit17);
  t.Edit18 = TextOf(Edit18);
  t.Edit19 = TextOf(Edit19);
  t.Edit20 = TextOf(Edit20);
  t.Edit21 = TextOf(Edit21);
  t.Edit22 = TextOf(Edit22);
  t.Edit23 = TextOf(Edit23);
  t.Edit24 = TextOf(Edit24);
  t.Edit26 = TextOf(Edit26);
  return t;
}

void TForm1::SourceChosen(const std::string& file_name) {
  Edit1->value(file_name.c_str());
  Edit3->value(TargetForSource(file_name).c_str());
}

void TForm1::ChooseSource() {
  Edit2->value("");
  Edit3->value("");
  if (OpenDialog1.show() != 0) return;  // cancelled, or the dialog could not open
  const char* chosen = OpenDialog1.filename();
  if (chosen == nullptr || *chosen == '\0') return;
  SourceChosen(WithDefaultExtension(chosen, "jpg", IsExistingFile(chosen)));
}

void TForm1::Button1Click() { ChooseSource(); }
void TForm1::Button4Click() { ChooseSource(); }

void TForm1::Button3Click() {
  Edit25->value("");
  const int count = GetTIFFcount(TextOf(Edit1).c_str());
  Edit25->value(std::to_string(count).c_str());
}

void TForm1::Button2Click() {
  Edit2->value("");
  Edit2->redraw();
  std::string error;
  try {
    WaitCursor wait(this);
    const VorlentaCallOrError built = BuildVorlentaCall(Texts());
    if (built.call) {
      const int result = CallVorlenta(&::Vorlenta, *built.call);
      Edit2->value(std::to_string(result).c_str());
    } else {
      error = built.error;
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!error.empty()) show_error_(error);
}

}  // namespace kestrane::testapp
