// The project as a single document file: the same JSON as a saved project folder.

#include "ProjectFixtures.h"

#include "Platform/Core/FileError.h"
#include "ProjectModel/ProjectDocument.h"
#include "ProjectModel/ProjectFileManager.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace ProjectModel;
using namespace ProjectModelTests;
using Platform::Core::FileError;
namespace fs = std::filesystem;

// Converts projects to and from single document files and compares them with what
// ProjectFileManager stores in a folder. A document wraps either a project to be written or a file
// that was read, and both routes must agree with the folder's project.json. The error tests
// separate failures of reading the path from failures of decoding its contents.
TEST(ProjectDocument, DeclaresOurOwnContentType) {
    EXPECT_EQ(ProjectDocument::readableContentTypes(), std::vector<std::string>{"com.orvanta.project"});
    EXPECT_EQ(ProjectDocument::writableContentTypes(), ProjectDocument::readableContentTypes());
}

TEST(ProjectDocument, StoresTheSameTextAsAProjectFolder) {
    TestSupport::TempDir dir;
    const Project project = sampleProject("Document", 5);
    ProjectFileManager().save(project, dir.path());

    const DocumentFile file = ProjectDocument(project).fileWrapper();
    // Asserted because the optional is dereferenced on the next line.
    ASSERT_TRUE(file.regularFileContents());
    EXPECT_EQ(*file.regularFileContents(), TestSupport::readFile(dir / "project.json"));

    EXPECT_EQ(ProjectDocument(file).project, ProjectFileManager().load(dir.path()));
    EXPECT_EQ(ProjectDocument(DocumentFile::read(dir / "project.json")).project, project);
}

TEST(ProjectDocument, SomethingOtherThanARegularFileIsACorruptFile) {
    TestSupport::TempDir dir;
    fs::create_directory(dir / "folder.orvanta");
    fs::create_symlink(dir / "folder.orvanta", dir / "link.orvanta");
    for (const fs::path& path : {dir / "folder.orvanta", dir / "link.orvanta"}) {
        // Reading a folder, or a link to one, does not throw; it yields a file without contents,
        // and the document constructor then rejects it.
        const DocumentFile file = DocumentFile::read(path);
        EXPECT_FALSE(file.regularFileContents()) << path;
        try {
            ProjectDocument document(file);
            ADD_FAILURE() << "read a document from " << path;
        } catch (const FileError& error) {
            EXPECT_EQ(error.code(), ProjectDocument::corruptFileError());
        }
    }
}

TEST(ProjectDocument, ReadingPassesOnDecodingErrors) {
    // "{}" is valid JSON without the fields of a project, so decoding fails. A path that does not
    // exist already fails in read.
    EXPECT_THROW(ProjectDocument(DocumentFile::regularFile("{}")), Platform::Core::Json::DecodeError);
    EXPECT_THROW(DocumentFile::read("/nonexistent/file.orvanta"), FileError);
}
