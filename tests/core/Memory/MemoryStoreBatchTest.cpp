#include "StoreFixture.h"

#include <stdexcept>

using namespace kivro;
using namespace kivro::test;

namespace {

class StoreBatchTest : public StoreTest {
protected:
    std::int64_t people() { return store->scalarInt("SELECT count(*) FROM entities"); }
    // What another connection to the file sees.
    std::int64_t peopleSeenElsewhere() { return open(true)->scalarInt("SELECT count(*) FROM entities"); }
    void person(const std::string& name) {
        store->knowledge().upsertEntity(EntityType::person, name, {}, {}, std::nullopt, std::nullopt,
                                        std::nullopt, at(now));
    }
};

} // namespace

TEST_F(StoreBatchTest, ItsWritesCommitTogetherAtItsEnd) {
    store->batch([&] {
        person("Ana Lopez");
        person("Bob Jones");
        EXPECT_EQ(people(), 2);
        EXPECT_EQ(peopleSeenElsewhere(), 0) << "nothing is committed before the end";
        // An operation with a transaction of its own says so, and the batch goes on.
        StoreCapture::NewChunk chunk{at(now), "text", std::nullopt, false, "hello"};
        const auto inside = segment();
        EXPECT_THROW(store->capture().addChunks(inside, std::span<const StoreCapture::NewChunk>(&chunk, 1)),
                     StoreError);
        person("Cleo Park");
    });
    EXPECT_EQ(peopleSeenElsewhere(), 3);
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM chunks"), 0);
}

TEST_F(StoreBatchTest, AThrowRollsBackEverythingItWrote) {
    person("Ana Lopez");
    EXPECT_THROW(store->batch([&] {
        person("Bob Jones");
        store->setState("step", "1");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(people(), 1);
    EXPECT_FALSE(store->state("step"));
    // The store goes on as before.
    person("Cleo Park");
    EXPECT_EQ(peopleSeenElsewhere(), 2);
}

TEST_F(StoreBatchTest, OnceItsTransactionIsGoneNothingElseIsWrittenOnItsOwn) {
    EXPECT_THROW(store->batch([&] {
        person("Ana Lopez");
        // As SQLite does by itself after a full disk or an I/O error.
        store->exec("ROLLBACK");
        EXPECT_THROW(person("Bob Jones"), StoreError);
        EXPECT_THROW(store->setState("step", "1"), StoreError);
    }),
                 StoreError);
    EXPECT_EQ(peopleSeenElsewhere(), 0);
    EXPECT_FALSE(store->state("step"));
    person("Cleo Park");
    EXPECT_EQ(people(), 1);
}
