// The one window of H_Kestrane: fields for the arguments of `Vorlenta` and `GetTIFFcount`,
// buttons that pick a source image, convert it and count its TIFF pages.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Native_File_Chooser.H>

#include <functional>
#include <map>
#include <string>

#include "testapp/vorlenta_arguments.h"

namespace kestrane::testapp {

class TMainWindow : public Fl_Double_Window {
 public:
  // `decimal_separator` is the machine's; the colour fields start as 1.0 written with it.
  explicit TMainWindow(char decimal_separator);

  // The text field named after what it holds: "source", "target", "result", "title",
  // "author", "keywords", "subject", "position", "border", "transparency", "width",
  // "height", "paper_format", "tiff_page", "compress", "printing", "copying", "changing",
  // "comments", "encryption", "master_password", "user_password", "red", "green", "blue"
  // or "tiff_count"; null for any other name.
  Fl_Input* FieldByName(const std::string& name) const;
  // Where conversion errors go; a message box unless replaced.
  void SetErrorHandler(std::function<void(const std::string&)> handler) { show_error_ = std::move(handler); }
  // Fills the source as choosing it in the open dialog does.
  void SourceChosen(const std::string& file_name);
  FormTexts Texts() const;

  // "load an image-file ..." and "Select a file": choose the source.
  void OnLoadClick();
  void OnSelectClick();
  // "Start converting to pdf ...": calls Vorlenta with the fields and shows its result.
  void OnConvertClick();
  // "GetTIFFcount": counts the source's pages and shows the count.
  void OnCountClick();

  // Widgets in the window's declaration order; each text field feeds the export argument it
  // is named after (result_field and tiff_count_field show the two exports' answers).
  Fl_Native_File_Chooser open_dialog;
  Fl_Input* source_field;
  Fl_Button* load_button;
  Fl_Button* convert_button;
  Fl_Input* result_field;
  Fl_Box* more_info_label;
  Fl_Box* source_label;
  Fl_Box* result_label;
  Fl_Box* target_label;
  Fl_Input* target_field;
  Fl_Input* title_field;
  Fl_Box* title_label;
  Fl_Input* author_field;
  Fl_Box* author_label;
  Fl_Input* keywords_field;
  Fl_Box* keywords_label;
  Fl_Input* position_field;
  Fl_Box* position_label;
  Fl_Input* border_field;
  Fl_Box* border_label;
  Fl_Input* transparency_field;
  Fl_Box* transparency_label;
  Fl_Input* width_field;
  Fl_Box* width_label;
  Fl_Input* height_field;
  Fl_Box* height_label;
  Fl_Input* printing_field;
  Fl_Box* printing_label;
  Fl_Input* copying_field;
  Fl_Box* copying_label;
  Fl_Input* changing_field;
  Fl_Box* changing_label;
  Fl_Input* encryption_field;
  Fl_Box* encryption_label;
  Fl_Input* master_password_field;
  Fl_Box* master_password_label;
  Fl_Input* user_password_field;
  Fl_Box* user_password_label;
  Fl_Input* subject_field;
  Fl_Box* subject_label;
  Fl_Box* colour_label;
  Fl_Box* red_label;
  Fl_Box* green_label;
  Fl_Box* blue_label;
  Fl_Input* red_field;
  Fl_Input* green_field;
  Fl_Input* blue_field;
  Fl_Box* paper_format_label;
  Fl_Input* paper_format_field;
  Fl_Box* tiff_page_label;
  Fl_Input* tiff_page_field;
  Fl_Box* compress_label;
  Fl_Input* compress_field;
  Fl_Group* count_panel;
  Fl_Button* count_button;
  Fl_Input* tiff_count_field;
  Fl_Box* tiff_count_label;
  Fl_Button* select_button;
  Fl_Box* quick_start_label;
  Fl_Input* comments_field;
  Fl_Box* comments_label;
  Fl_Box* permissions_label;

 private:
  void ChooseSource();

  std::string colour_caption_;
  std::map<std::string, Fl_Input*> fields_by_name_;
  std::function<void(const std::string&)> show_error_;
};

}  // namespace kestrane::testapp
