#pragma once

#include "snapshot/NowSnapshot.hpp"

namespace nesk {

// The two built-in snapshots of the Now timeline, each built once per process on first use (concurrent
// first users all see one fully built value) and unchanged afterwards.

// The example shown by placeholders and gallery previews: dated when first built, count 4, four rows with
// fresh random ids, and the next line "Then Mom at 18:00". Titles and the next line are looked up in the
// extension's default string table for the user's locale when it is built; the meta texts are plain.
const NowSnapshot& sampleSnapshot();

// Nothing published: dated in the distant past, count 0, no rows, no next line.
const NowSnapshot& emptySnapshot();

}  // namespace nesk
