// The vectors of PHNA as the run takes them and as the editors write them
// back: over a grid of records (each vector three zeros or not) and of
// vectors given back (left as shown, changed, typed as three zeros).
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "app/base/phase_vectors.hpp"

using namespace korvane;

namespace {

using Vectors = std::array<float, PHNA_VECTOR_VALUES>;
using Vector = std::array<float, 3>;

Vectors Joined(const Vector& first, const Vector& size, const Vector& second) {
    return {first[0], first[1], first[2], size[0], size[1], size[2], second[0], second[1], second[2]};
}

Vectors Completed(Vectors v) {
    CompletePhaseVectors(std::span(v).subspan<0, 3>(), std::span(v).subspan<3, 3>(), std::span(v).subspan<6, 3>());
    return v;
}

Vector Part(const Vectors& v, int k) { return {v[3 * k], v[3 * k + 1], v[3 * k + 2]}; }

// Three zeros, each default, and two directions no default gives.
const std::vector<Vector> CHOICES = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {-1, 2, 0.5f}};

}  // namespace

// Every record of the grid, given back as read, is written as it was read;
// every vector given back otherwise is written so that the run takes what
// was given: a vector changed (three zeros typed among them) as given, and
// a vector left as shown as the record held it where the run still takes it
// so (a size vector of zeros no longer does when vector 1 changed).
TEST(PhaseVectors, WrittenBackAsReadOrAsGiven) {
    int cases = 0;
    for (const Vector& f : CHOICES)
        for (const Vector& s : CHOICES)
            for (const Vector& t : CHOICES) {
                const Vectors read = Joined(f, s, t);
                EXPECT_EQ(RecordedPhaseVectors(Completed(read), read), read);
                for (const Vector& gf : CHOICES)
                    for (const Vector& gs : CHOICES)
                        for (const Vector& gt : CHOICES) {
                            const Vectors given = Joined(gf, gs, gt);
                            const Vectors written = RecordedPhaseVectors(given, read);
                            ++cases;
                            ASSERT_EQ(Completed(written), Completed(given)) << cases;
                            for (int k = 0; k < 3; ++k) {
                                const Vector w = Part(written, k), g = Part(given, k), r = Part(read, k);
                                // As given, or as read where it was given as shown.
                                ASSERT_TRUE(w == g || (w == r && Part(Completed(read), k) == g)) << cases << " " << k;
                                if (Part(Completed(read), k) != g) ASSERT_EQ(w, g) << cases << " " << k;
                            }
                        }
            }
    EXPECT_EQ(cases, 125 * 125);
}
