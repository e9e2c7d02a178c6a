#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <type_traits>

// A vector of plain values that holds up to N of them in itself and takes heap memory only beyond
// that: the short lists a model keeps for each of its records, or a sink for each level it has open,
// then cost no allocation of their own.
// It has the std::vector operations its users need; growing past N moves the values to the heap,
// and they stay there (clear keeps the capacity, as std::vector does).
template <class T, std::size_t N>
class InlineVector {
    static_assert(N > 0 && std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "values are copied as bytes and never destroyed one by one");

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = T*;
    using const_iterator = const T*;

    InlineVector() = default;
    InlineVector(std::initializer_list<T> values) { append(values.begin(), values.end()); }
    InlineVector(const InlineVector& other) { append(other.begin(), other.end()); }
    InlineVector(InlineVector&& other) noexcept { take(other); }
    InlineVector& operator=(const InlineVector& other) {
        if (this != &other) {
            clear();
            append(other.begin(), other.end());
        }
        return *this;
    }
    InlineVector& operator=(InlineVector&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~InlineVector() { release(); }

    size_type size() const { return _size; }
    bool empty() const { return _size == 0; }
    size_type capacity() const { return _capacity; }

    T* data() { return onHeap() ? _heap : _local; }
    const T* data() const { return onHeap() ? _heap : _local; }
    iterator begin() { return data(); }
    iterator end() { return data() + _size; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + _size; }

    T& operator[](size_type i) { return data()[i]; }
    const T& operator[](size_type i) const { return data()[i]; }
    T& at(size_type i) { return data()[checked(i)]; }
    const T& at(size_type i) const { return data()[checked(i)]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[_size - 1]; }
    const T& back() const { return data()[_size - 1]; }

    // By value: the value may be one of this vector's own, which growing moves.
    void push_back(T value) {
        if (_size == _capacity) grow(std::max<size_type>(size_type{_capacity} * 2, size_type{_size} + 1));
        data()[_size++] = value;
    }
    void pop_back() { --_size; }
    void reserve(size_type n) {
        if (n > _capacity) grow(n);
    }
    // New values are value-initialised, as std::vector's are.
    void resize(size_type n) {
        reserve(n);
        std::fill(data() + std::min<size_type>(_size, n), data() + n, T{});
        _size = static_cast<std::uint32_t>(n);
    }
    void clear() { _size = 0; }

    friend bool operator==(const InlineVector& a, const InlineVector& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    bool onHeap() const { return _capacity > N; }

    size_type checked(size_type i) const {
        if (i >= _size) throw std::out_of_range("InlineVector::at");
        return i;
    }

    void grow(size_type n) {
        if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("InlineVector");
        T* bigger = new T[n];
        std::copy(begin(), end(), bigger);
        release();
        _heap = bigger;
        _capacity = static_cast<std::uint32_t>(n);
    }

    void append(const T* first, const T* last) {
        reserve(_size + static_cast<size_type>(last - first));
        std::copy(first, last, end());
        _size += static_cast<std::uint32_t>(last - first);
    }

    // Leaves other empty and inline, as a moved-from std::vector is empty.
    void take(InlineVector& other) noexcept {
        if (other.onHeap()) {
            _heap = other._heap;
        } else {
            std::copy(other._local, other._local + other._size, _local);
        }
        _size = other._size;
        _capacity = other._capacity;
        other._size = 0;
        other._capacity = N;
    }

    void release() noexcept {
        if (onHeap()) delete[] _heap;
        _capacity = N;
    }

    union {
        T _local[N] = {};
        T* _heap;
    };
    std::uint32_t _size = 0;
    std::uint32_t _capacity = N;
};
