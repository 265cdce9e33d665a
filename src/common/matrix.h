// A two-dimensional array in one contiguous block, read as m[i][k].
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename T>
class Matrix {
 public:
  Matrix() = default;
  Matrix(int rows, int cols, T fill = T())
      : rows_(rows), cols_(cols),
        data_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), fill) {}

  T *operator[](int row) { return data_.data() + static_cast<std::size_t>(row) * cols_; }
  const T *operator[](int row) const {
    return data_.data() + static_cast<std::size_t>(row) * cols_;
  }

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  void fill(T value) { std::fill(data_.begin(), data_.end(), value); }
  // Copies the values of a matrix of the same shape without allocating.
  void copyFrom(const Matrix &other) { std::copy(other.data_.begin(), other.data_.end(), data_.begin()); }
  bool operator==(const Matrix &other) const = default;

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<T> data_;
};
