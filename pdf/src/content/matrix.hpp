#pragma once
// Matrices of PDF geometry: six 32-bit floats (a, b, c, d, e, f) mapping a
// point (x, y) to (a·x + c·y + e, b·x + d·y + f). The arithmetic is done in
// float, in the written order, without fused multiply-adds (the build turns
// contraction off), so every result is reproducible.
namespace folioscope {

struct Matrix {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float e = 0.0f;
    float f = 0.0f;
};

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// The product M × N: applying the result is applying M, then N.
inline Matrix multiply_matrix(const Matrix& m, const Matrix& n) {
    return Matrix{
        m.a * n.a + m.b * n.c,
        m.a * n.b + m.b * n.d,
        m.c * n.a + m.d * n.c,
        m.c * n.b + m.d * n.d,
        m.e * n.a + m.f * n.c + n.e,
        m.e * n.b + m.f * n.d + n.f,
    };
}

inline Point transform_point(const Matrix& m, float x, float y) {
    return Point{m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

}  // namespace folioscope
