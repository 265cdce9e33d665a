// The DNA alphabet: base codes and their letters. A or a 0, C or c 1, G or g
// 2, T or t 3, every other character 4 (N); the complement of c in 0..3 is
// 3 - c, that of 4 is 4.
#pragma once

// The code of every character that is not a base.
inline constexpr unsigned char kCodeN = 4;

// The code of an input character.
inline unsigned char baseCode(int c) {
  switch (c) {
    case 'A': case 'a': return 0;
    case 'C': case 'c': return 1;
    case 'G': case 'g': return 2;
    case 'T': case 't': return 3;
    default: return kCodeN;
  }
}

// The letter of a code: A, C, G, T, and N for any other value.
inline char DNA(int i) { return i >= 0 && i < 4 ? "ACGT"[i] : 'N'; }

// The letter of a code's complement, N for any code outside 0..3.
inline char complementLetter(int code) { return code >= 0 && code < 4 ? "TGCA"[code] : 'N'; }
