#include "Kivro/Platform/ProductPaths.h"
#include "KivroCore/Support/Files.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

using namespace kivro;

TEST(ProductPaths, AFolderMadeOrLeftOpenToOthersIsTheUsersAlone) {
    const std::filesystem::path made = test::makeTempDir() / "new" / "Kivro";
    EXPECT_EQ(ProductPaths::ensureFolder(made), std::nullopt);
    EXPECT_EQ(files::permissions(made), 0700u);

    const std::filesystem::path open = test::makeTempDir() / "Kivro";
    files::createDirectories(open, 0755);
    EXPECT_EQ(ProductPaths::ensureFolder(open), std::nullopt);
    EXPECT_EQ(files::permissions(open), 0700u);
}
