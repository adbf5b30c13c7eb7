// The PDF object model: the base class and the scalar kinds (null, boolean, number, string,
// name, indirect reference). Containers live in pdf_containers.h, the store in pdf_structure.h.
// Every object belongs to exactly one store, which creates and frees it; no other code frees
// a PDF object.
#pragma once

#include <cstdint>
#include <string>

namespace kestrane {

class TPDFStructure;

enum class TPDFKind { Null, Boolean, Numeric, String, Name, Array, Dictionary, Stream, IndRef };

class TPDFObject {
 public:
  explicit TPDFObject(TPDFStructure* owner) : owner_(owner) {}
  virtual ~TPDFObject() = default;
  TPDFObject(const TPDFObject&) = delete;
  TPDFObject& operator=(const TPDFObject&) = delete;

  virtual TPDFKind Kind() const = 0;
  // The object's PDF text.
  std::string ToText() const;
  // Appends the object's PDF text; `depth` guards against cycles of direct objects.
  virtual void AppendText(std::string& out, int depth) const = 0;
  // Gives the object back to its store.
  virtual void Release();
  // Adds a delta to every object number referenced inside.
  virtual void OffsetObjectNumbers(int /*delta*/) {}
  // Whether this object holds the given object directly.
  virtual bool RefersTo(const TPDFObject* /*object*/) const { return false; }
  // Whether the object is in its store's array (not yet given back).
  bool InStore() const { return slot_ >= 0; }

  void SetIndirect(int number, int generation);
  TPDFStructure* Owner() const { return owner_; }
  bool IsIndirect() const { return indirect_; }
  int ObjectNumber() const { return number_; }
  int Generation() const { return generation_; }

  // Deepest nesting of direct objects written or parsed.
  static constexpr int kMaxDepth = 500;

 protected:
  // The store keeps, for every object, how many of its containers in the array hold it, so
  // that giving an object back never scans the store. A container calls this with +1/-1 times
  // its weight as a holder whenever an item comes or goes.
  void CountHolder(TPDFObject* item, int delta) const {
    if (item && item != this && owner_ && item->owner_ == owner_) item->holders_ += delta;
  }
  // Adds delta to the holder counts of every object this one holds (it entered or left the
  // store's array).
  virtual void CountHeldItems(int /*delta*/) {}

 private:
  friend class TPDFStructure;
  TPDFStructure* owner_;
  int slot_ = -1;     // index in the store's array; -1 when not in it
  int holders_ = 0;   // containers in the store's array holding it (once per slot)
  bool indirect_ = false;
  int number_ = 0;
  int generation_ = 0;
};

class TPDFNull : public TPDFObject {
 public:
  using TPDFObject::TPDFObject;
  TPDFKind Kind() const override { return TPDFKind::Null; }
  void AppendText(std::string& out, int /*depth*/) const override { out += "null"; }
};

class TPDFBoolean : public TPDFObject {
 public:
  TPDFBoolean(TPDFStructure* owner, bool value) : TPDFObject(owner), value_(value) {}
  TPDFKind Kind() const override { return TPDFKind::Boolean; }
  void AppendText(std::string& out, int /*depth*/) const override { out += value_ ? "true" : "false"; }
  bool GetValue() const { return value_; }
  void SetValue(bool value) { value_ = value; }

 private:
  bool value_;
};

class TPDFNumeric : public TPDFObject {
 public:
  TPDFNumeric(TPDFStructure* owner, double value) : TPDFObject(owner), value_(value) {}
  TPDFKind Kind() const override { return TPDFKind::Numeric; }
  void AppendText(std::string& out, int depth) const override;
  double GetValue() const { return value_; }
  void SetValue(double value) { value_ = value; }
  // Rounded to the nearest integer, halves to even; clamped to the 32-bit range.
  int GetInteger() const;

 private:
  double value_;
};

class TPDFString : public TPDFObject {
 public:
  static constexpr uint8_t kLiteral = 0;
  static constexpr uint8_t kHex = 1;
  TPDFString(TPDFStructure* owner, std::string value, uint8_t mode)
      : TPDFObject(owner), value_(std::move(value)), mode_(mode) {}
  TPDFKind Kind() const override { return TPDFKind::String; }
  void AppendText(std::string& out, int depth) const override;
  const std::string& GetValue() const { return value_; }
  void SetValue(std::string value) { value_ = std::move(value); }
  uint8_t Mode() const { return mode_; }
  void SetMode(uint8_t mode) { mode_ = mode; }

 private:
  std::string value_;
  uint8_t mode_;
};

class TPDFName : public TPDFObject {
 public:
  TPDFName(TPDFStructure* owner, std::string value) : TPDFObject(owner), value_(std::move(value)) {}
  TPDFKind Kind() const override { return TPDFKind::Name; }
  void AppendText(std::string& out, int depth) const override;
  const std::string& GetValue() const { return value_; }
  void SetValue(std::string value) { value_ = std::move(value); }
  bool IsShared() const { return shared_; }
  void SetShared(bool shared) { shared_ = shared; }

 private:
  std::string value_;
  bool shared_ = false;
};

class TPDFIndRef : public TPDFObject {
 public:
  TPDFIndRef(TPDFStructure* owner, int number, int generation)
      : TPDFObject(owner), ref_number_(number), ref_generation_(generation) {}
  TPDFKind Kind() const override { return TPDFKind::IndRef; }
  void AppendText(std::string& out, int depth) const override;
  void OffsetObjectNumbers(int delta) override { ref_number_ += delta; }
  int RefNumber() const { return ref_number_; }
  int RefGeneration() const { return ref_generation_; }

 private:
  int ref_number_;
  int ref_generation_;
};

// The object an indirect reference points at, through its store's resolver; nullptr when the
// store has none or the document does not know the object.
TPDFObject* ResolveIndRef(const TPDFIndRef* reference);
// A value with an indirect reference replaced by its target; other values unchanged.
TPDFObject* Resolve(TPDFObject* value);

// Typed views: the object as the given kind, or nullptr.
template <class T>
T* As(TPDFObject* object) {
  return dynamic_cast<T*>(object);
}

}  // namespace kestrane
