// The quicksort the engine sorts its short lists with. Its tie order is
// part of the engine's behaviour, so every caller shares this one.
#pragma once

namespace vendolino {

// Sorts e[first..last] in place. The pivot is the range's first entry;
// every later entry for which before(entry, pivot) holds is swapped, in
// scan order, into a left part growing from first + 1; then the pivot
// changes places with the last entry of that part, and both sides recurse.
template <class T, class Before>
void pivotSort(T* e, int first, int last, Before before) {
    if (first >= last) return;
    const T pivot = e[first];
    int left = first;
    for (int i = first + 1; i <= last; ++i) {
        if (before(e[i], pivot)) {
            ++left;
            const T t = e[left];
            e[left] = e[i];
            e[i] = t;
        }
    }
    e[first] = e[left];
    e[left] = pivot;
    pivotSort(e, first, left - 1, before);
    pivotSort(e, left + 1, last, before);
}

}  // namespace vendolino
