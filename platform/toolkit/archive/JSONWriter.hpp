#pragma once

#include <string>
#include <string_view>

namespace toolkit {

// Writes JSON text straight into a string, without building a document first: for archives and replies
// that are written once and sent at once. The writer puts the commas and colons; the caller keeps the
// structure well formed (a key before each value of an object, every begin closed by its end).
//
//   JSONWriter out;
//   out.beginObject();
//   out.key("id"), out.integer(1);
//   out.key("view"), out.raw(archiveText);
//   out.endObject();
//   send(out.text());
class JSONWriter {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void key(std::string_view name);

    // Text: quotes, backslashes and control characters escaped, and any byte that is not part of valid
    // UTF-8 replaced by U+FFFD, so the output is always valid JSON in UTF-8.
    void string(std::string_view text);
    // The shortest text that reads back as the same double; null for NaN and the infinities, which JSON
    // cannot hold.
    void number(double value);
    void integer(long long value);
    void unsignedInteger(unsigned long long value);
    void boolean(bool value);
    void null();
    // A value that is JSON text already, written as it is.
    void raw(std::string_view json);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void separate() {
        if (needsComma_) out_ += ',';
    }
    void open(char bracket) {
        separate();
        out_ += bracket;
        needsComma_ = false;
    }
    void close(char bracket) {
        out_ += bracket;
        needsComma_ = true;
    }

    std::string out_;
    bool needsComma_ = false;
};

}  // namespace toolkit
