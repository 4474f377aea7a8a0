// The few C and C++ runtime functions that gcc may call in a freestanding DOS build.
//
// gcc -m16 gives 32-bit pointers whose upper half is 0: every address is an offset in the
// one 64 KB segment (DS = ES = SS). The block functions use 16-bit string instructions, so
// a count is at most 65535 bytes.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
    uint32_t di = uint32_t(reinterpret_cast<uintptr_t>(destination));
    uint32_t si = uint32_t(reinterpret_cast<uintptr_t>(source));
    uint32_t cx = uint32_t(count);
    asm volatile("rep movsb %%ds:(%%si), %%es:(%%di)" : "+D"(di), "+S"(si), "+c"(cx) : : "memory");
    return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
    uint8_t* to = static_cast<uint8_t*>(destination);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    if (to <= from || to >= from + count) {
        return memcpy(destination, source, count);
    }
    // Overlapping with the destination above the source: copy from the end.
    while (count > 0) {
        --count;
        to[count] = from[count];
        asm volatile("" ::: "memory");
    }
    return destination;
}

void* memset(void* destination, int value, size_t count) {
    uint32_t di = uint32_t(reinterpret_cast<uintptr_t>(destination));
    uint32_t cx = uint32_t(count);
    asm volatile("rep stosb %%al, %%es:(%%di)"
                 : "+D"(di), "+c"(cx)
                 : "a"(uint32_t(value))
                 : "memory");
    return destination;
}

int memcmp(const void* left, const void* right, size_t count) {
    const uint8_t* a = static_cast<const uint8_t*>(left);
    const uint8_t* b = static_cast<const uint8_t*>(right);
    for (size_t i = 0; i < count; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

// Static destructors never run: the process ends through int 21h AH=4Ch.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) {
    return 0;
}

// A pure virtual call is a program fault; end with status 255.
void __cxa_pure_virtual() {
    asm volatile("movw $0x4cff, %%ax\n\tint $0x21" ::: "eax", "memory");
}

}  // extern "C"
