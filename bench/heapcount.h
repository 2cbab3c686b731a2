#pragma once
// Every allocation of the process, through malloc itself: the bytes held now
// (heldBytes) and the most held since the bench last set it (peakHeldBytes).
// Include it in one file of a bench program only: it replaces malloc and its
// kin for the whole program.
#include <malloc.h>

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<long long> heldBytes{0}, peakHeldBytes{0};

void* Held(void* p) {
  if (p) {
    const long long held = heldBytes.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                           static_cast<long long>(malloc_usable_size(p));
    long long peak = peakHeldBytes.load(std::memory_order_relaxed);
    while (held > peak && !peakHeldBytes.compare_exchange_weak(peak, held)) {
    }
  }
  return p;
}

void Released(void* p) {
  if (p) heldBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

}  // namespace

extern "C" {
void* malloc(size_t size) { return Held(__libc_malloc(size)); }
void* calloc(size_t n, size_t size) { return Held(__libc_calloc(n, size)); }
void free(void* p) {
  Released(p);
  __libc_free(p);
}
void* realloc(void* p, size_t size) {
  Released(p);
  void* q = __libc_realloc(p, size);
  if (!q && size) Held(p);  // the old block stays
  return Held(q);
}
void* memalign(size_t align, size_t size) { return Held(__libc_memalign(align, size)); }
void* aligned_alloc(size_t align, size_t size) { return Held(__libc_memalign(align, size)); }
int posix_memalign(void** out, size_t align, size_t size) {
  void* p = Held(__libc_memalign(align, size));
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void* valloc(size_t size) { return Held(__libc_memalign(4096, size)); }
void* pvalloc(size_t size) { return Held(__libc_memalign(4096, (size + 4095) / 4096 * 4096)); }
}

