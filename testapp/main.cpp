// H_Kestrane: a window to fill in the arguments of Kestrane's two exports and call them.
//
//   H_Kestrane                 opens the window and runs until it is closed.
//   H_Kestrane --self-test [<field>=text | choose=path]...
//                              opens the window, fills the named fields in order (source,
//                              target, title, author, keywords, subject, position, border, ...:
//                              TMainWindow::FieldByName; "choose" fills the source as the open
//                              dialog does), presses "Start converting to pdf ..." and
//                              "GetTIFFcount", prints result=, tiff_count= and any error= lines,
//                              and exits with 0 (2 for an unknown field).
#include <FL/Fl.H>
#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "testapp/main_window.h"

namespace {

// The decimal separator of the environment's numeric locale, "." when it cannot be read.
char MachineDecimalSeparator() {
  char separator = '.';
  locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return separator;
  const char* radix = ::nl_langinfo_l(RADIXCHAR, loc);
  if (radix != nullptr && std::strlen(radix) == 1) separator = radix[0];
  ::freelocale(loc);
  return separator;
}

void PumpEvents(double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.02) Fl::wait(0.02);
}

int SelfTest(kestrane::testapp::TMainWindow& window, int argc, char** argv) {
  std::string errors;
  window.SetErrorHandler([&errors](const std::string& message) { errors += "error=" + message + "\n"; });
  window.show();
  PumpEvents(0.3);
  for (int i = 2; i < argc; ++i) {
    const std::string assignment = argv[i];
    const std::size_t equals = assignment.find('=');
    const std::string name = assignment.substr(0, equals);
    const std::string text = equals == std::string::npos ? std::string() : assignment.substr(equals + 1);
    if (name == "choose") {
      window.SourceChosen(text);
      continue;
    }
    Fl_Input* field = window.FieldByName(name);
    if (field == nullptr) {
      std::fprintf(stderr, "H_Kestrane: no field named %s\n", name.c_str());
      return 2;
    }
    field->value(text.c_str());
  }
  window.OnConvertClick();
  window.OnCountClick();
  PumpEvents(0.2);
  std::printf("result=%s\ntiff_count=%s\n%s", window.result_field->value(), window.tiff_count_field->value(),
              errors.c_str());
  std::fflush(stdout);
  window.hide();
  PumpEvents(0.1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool self_test = argc > 1 && std::strcmp(argv[1], "--self-test") == 0;
  Fl::screen_count();  // opens the display, so that captions can be measured
  // The window's text face: Arial, whose widths match the classic dialog font closely; where
  // no face answers to that name the font service gives its default sans face.
  Fl::set_font(FL_HELVETICA, " Arial");
  Fl::set_font(FL_HELVETICA_BOLD, "BArial");
  kestrane::testapp::TMainWindow window(MachineDecimalSeparator());
  if (self_test) return SelfTest(window, argc, argv);
  window.show();
  return Fl::run();
}
