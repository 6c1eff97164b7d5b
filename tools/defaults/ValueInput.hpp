// The bytes a value is written from: a file, or standard input, read whole before anything is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace defaults {

struct ValueInput {
    std::optional<std::vector<std::uint8_t>> bytes;  // all of the input, when it could be read
    std::string problem;                             // otherwise why not, for a person
};

// Reads all of file name ('-' for standard input), at most maximumSize bytes. A folder, a missing or
// unreadable file, a read error, a closed standard input and a longer input are problems; an empty
// file, or standard input at its end at once, is an empty value. A FIFO given by name is read once a writer
// has opened it, and is a problem when none has within ten seconds.
ValueInput readValueInput(const std::string& name, std::size_t maximumSize);

}  // namespace defaults
