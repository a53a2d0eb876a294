#pragma once

#include <cstddef>

namespace kelvora::look {

// Says that `bytes` of a mapped file (a face the executable carries) are
// read here and there, a glyph at a time: the system then reads from disk
// only the pages touched, instead of reading ahead around each. (Pages the
// cache holds already may still be mapped around a touched one: the
// system maps those without a read.)
// Only the whole pages within the bytes are advised. Where the system takes
// no such advice (Windows), it does nothing; so does a failure, since the
// advice changes what is read, never what the bytes hold.
void AdviseRandomAccess(const void* bytes, std::size_t size);

}  // namespace kelvora::look
