#pragma once
// The bot planner's queue: std::push_heap and std::pop_heap, move for move. Which of two equal
// keys comes out first decides between paths of equal length, so the queue must keep every
// move of the standard library the bot was built with; on GNU's library it does so without a
// branch on the comparisons (a search is mostly heap moves, and they are impossible to predict).
// Elsewhere it is the standard heap itself.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace sortie::bot_heap {

#if defined(__GLIBCXX__)

// The hole at `hole` rises towards `top` until `value` sits under a parent that does not order
// before it.
template <class T, class Before>
void rise(T* first, std::ptrdiff_t hole, std::ptrdiff_t top, T value, Before before) {
    std::ptrdiff_t parent = (hole - 1) / 2;
    while (hole > top && before(first[parent], value)) {
        first[hole] = first[parent];
        hole = parent;
        parent = (hole - 1) / 2;
    }
    first[hole] = value;
}

template <class T, class Before>
void push(std::vector<T>& heap, Before before) {
    const auto n = static_cast<std::ptrdiff_t>(heap.size());
    if (n > 1) rise(heap.data(), n - 1, 0, heap[static_cast<std::size_t>(n - 1)], before);
}

// Moves the first entry to the back; the rest stays a heap (the back is then popped by the
// caller). The hole left at the top sinks to a leaf by the later child, then `value` rises.
template <class T, class Before>
void pop(std::vector<T>& heap, Before before) {
    const auto size = static_cast<std::ptrdiff_t>(heap.size());
    if (size < 2) return;
    T* first = heap.data();
    const std::ptrdiff_t len = size - 1;
    const T value = first[len];
    first[len] = first[0];
    std::ptrdiff_t hole = 0, child = 0;
    while (child < (len - 1) / 2) {
        child = 2 * (child + 1);
        child -= before(first[child], first[child - 1]) ? 1 : 0;
        first[hole] = first[child];
        hole = child;
    }
    if ((len & 1) == 0 && child == (len - 2) / 2) {
        child = 2 * (child + 1);
        first[hole] = first[child - 1];
        hole = child - 1;
    }
    rise(first, hole, 0, value, before);
}

#else

template <class T, class Before>
void push(std::vector<T>& heap, Before before) {
    std::push_heap(heap.begin(), heap.end(), before);
}

template <class T, class Before>
void pop(std::vector<T>& heap, Before before) {
    std::pop_heap(heap.begin(), heap.end(), before);
}

#endif

}  // namespace sortie::bot_heap
