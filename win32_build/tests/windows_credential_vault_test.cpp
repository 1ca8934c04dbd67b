// The Windows credential vault under wine's credential store: what it stores,
// the limits it keeps itself, and what it reads back.

#include "credential_name.h"
#include "win32/windows_credential_vault.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wincred.h>

#include <string>

namespace quillory::runner {
namespace {

using Status = CredentialVault::Status;

// The direct calls to the credential store below spell this target as a wide literal. Both
// spellings must stay equal, or the cleanup and the raw reads would work on a different entry from
// the vault.
const std::string target = "Jelvor/jelvor.device.v1";

// Removes the entry around each test, so that tests share no vault state.
class WindowsCredentialVaultTest : public testing::Test {
protected:
    // The result is ignored because the entry is normally absent. Deleting before the test as well
    // covers an entry left by a run that ended before TearDown.
    void SetUp() override { CredDeleteW(L"Jelvor/jelvor.device.v1", CRED_TYPE_GENERIC, 0); }
    void TearDown() override { CredDeleteW(L"Jelvor/jelvor.device.v1", CRED_TYPE_GENERIC, 0); }

    // For tests that need only the status; the detail text is dropped.
    Status read(std::string& value)
    {
        std::string detail;
        return vault.read(target, value, detail);
    }

    Status write(const std::string& value)
    {
        std::string detail;
        return vault.write(target, value, detail);
    }

    // Stores raw bytes the way another program could.
    static void storeRaw(const std::string& bytes)
    {
        // Bypasses the vault, so no check of its own stands between the bytes and the store. The
        // blob is given by address and size, which lets it hold zero bytes.
        CREDENTIALW credential = {};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = const_cast<wchar_t*>(L"Jelvor/jelvor.device.v1");
        credential.CredentialBlobSize = static_cast<DWORD>(bytes.size());
        credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data()));
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        // A failed ASSERT leaves only this helper, not the test that called it, and it compiles
        // only in a function returning void.
        ASSERT_TRUE(CredWriteW(&credential, 0)) << GetLastError();
    }

    WindowsCredentialVault vault;
};

TEST_F(WindowsCredentialVaultTest, ValuesUpToTheLimitReadBackByteForByte)
{
    const std::string twoByte = "\xC3\xA9"; // é: the limit counts bytes, not characters
    // 1280 characters of 2 bytes each make exactly 2560 bytes.
    std::string accented;
    for (int i = 0; i < 1280; ++i)
        accented += twoByte;
    struct Case {
        const char* name;
        std::string value;
    } cases[] = {
        {"exactly 2560 bytes", std::string(maxCredentialValueBytes, 'k')},
        {"2560 bytes of two-byte characters", accented},
        {"empty", ""},
        {"non-ASCII text", "chiave città \xE2\x80\x93 \xF0\x9F\x94\x91 \xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87"},
        {"JSON of the access entry", R"({"key":"jlv_abc","validated":true,"disclosure":"1"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(write(c.value), Status::Ok);
        // Starts with other text so that the empty case proves something: the read has to replace
        // it with an empty string.
        std::string back = "stale";
        ASSERT_EQ(read(back), Status::Ok);
        EXPECT_EQ(back, c.value);
    }
}

TEST_F(WindowsCredentialVaultTest, ValuesPastTheLimitFailAndLeaveTheStoredValue)
{
    // An earlier value is needed to show that a refused write neither clears nor cuts what is
    // stored.
    ASSERT_EQ(write("kept"), Status::Ok);
    std::string accented;
    for (int i = 0; i < 1280; ++i)
        accented += "\xC3\xA9";
    // Both values are 2561 bytes. The second has only 1281 characters, so a limit that counted
    // characters would let it through.
    for (const std::string& tooLong : {std::string(maxCredentialValueBytes + 1, 'k'), accented + "a"}) {
        std::string detail;
        EXPECT_EQ(vault.write(target, tooLong, detail), Status::Failed);
        // The message has to name the limit, not just report a failure.
        EXPECT_NE(detail.find("2560"), std::string::npos) << detail;
    }
    std::string back;
    ASSERT_EQ(read(back), Status::Ok);
    EXPECT_EQ(back, "kept");
}

TEST_F(WindowsCredentialVaultTest, AMissingEntryIsNotFoundForReadingAndDeleting)
{
    std::string value = "untouched";
    std::string detail;
    EXPECT_EQ(vault.read(target, value, detail), Status::NotFound);
    EXPECT_EQ(vault.remove(target, detail), Status::NotFound);

    // Storing and removing an entry shows that NotFound depends on the entry's absence: the same
    // calls succeed while it exists and the read fails again after removal.
    ASSERT_EQ(write("x"), Status::Ok);
    EXPECT_EQ(vault.remove(target, detail), Status::Ok);
    EXPECT_EQ(vault.read(target, value, detail), Status::NotFound);
}

TEST_F(WindowsCredentialVaultTest, StoredBytesThatAreNotUtf8ReadAsAFailureAndStayStored)
{
    // Each row breaks UTF-8 in a different way. The UTF-16 row gives its length, 2 + 4 = 6,
    // because it contains zero bytes that would otherwise end the string. Its literal is split so
    // that the "a" is not taken as another hex digit of \xFE.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a stray continuation byte", "ab\x80"},
        {"a cut sequence", "\xE2\x82"},
        {"an overlong form", "\xC0\xAF"},
        {"an encoded surrogate", "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"UTF-16 text", std::string("\xFF\xFE" "a\0b\0", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored directly, so the case does not depend on what the vault's own write accepts.
        storeRaw(c.bytes);
        // Starts non-empty, so the check below proves that a failed read clears the output and
        // hands out no partial text.
        std::string value = "before";
        std::string detail;
        EXPECT_EQ(vault.read(target, value, detail), Status::Failed);
        EXPECT_TRUE(value.empty());
        EXPECT_EQ(detail, "the stored value is not UTF-8 text");
        // Nothing was deleted or replaced on the way.
        PCREDENTIALW stored = nullptr;
        ASSERT_TRUE(CredReadW(L"Jelvor/jelvor.device.v1", CRED_TYPE_GENERIC, 0, &stored));
        // Built from the blob's size, so zero bytes inside it are compared too.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored->CredentialBlob), stored->CredentialBlobSize), c.bytes);
        // CredReadW allocates the credential and the caller frees it, after the last use of its
        // fields.
        CredFree(stored);
    }
}

TEST_F(WindowsCredentialVaultTest, WritesAGenericLocalMachineCredentialWithTheBareBlob)
{
    ASSERT_EQ(write("abc"), Status::Ok);
    // Read through the system's own call, because a round trip through the vault would not reveal
    // an extra terminator or a different persistence.
    PCREDENTIALW stored = nullptr;
    ASSERT_TRUE(CredReadW(L"Jelvor/jelvor.device.v1", CRED_TYPE_GENERIC, 0, &stored));
    EXPECT_EQ(stored->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(std::wstring(stored->TargetName), L"Jelvor/jelvor.device.v1");
    EXPECT_EQ(stored->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
    EXPECT_EQ(stored->Flags, 0u);
    EXPECT_EQ(stored->CredentialBlobSize, 3u) << "no terminator";
    // The blob has no terminator, so the length is given here.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored->CredentialBlob), 3), "abc");
    EXPECT_EQ(stored->AttributeCount, 0u);
    // An unset text field may come back as null or as an empty string; both count as unset.
    EXPECT_TRUE(stored->Comment == nullptr || *stored->Comment == 0);
    EXPECT_TRUE(stored->TargetAlias == nullptr || *stored->TargetAlias == 0);
    EXPECT_TRUE(stored->UserName == nullptr || *stored->UserName == 0);
    CredFree(stored);

    // Writing to an existing target replaces its value, with no removal needed first.
    ASSERT_EQ(write("replaced"), Status::Ok);
    std::string back;
    ASSERT_EQ(read(back), Status::Ok);
    EXPECT_EQ(back, "replaced");
}

TEST_F(WindowsCredentialVaultTest, TargetsOutsideTheEntryRulesAreRefusedWithoutTouchingTheStore)
{
    // In turn: no dot after the lower-case prefix, a capital in the name, another prefix, no
    // prefix, a space, a second slash, and an empty target. Reading and removing must answer
    // Failed, not NotFound, which would mean that the store had been asked.
    for (const char* bad : {"Jelvor/jelvor", "Jelvor/Jelvor.device", "Other/jelvor.device.v1", "jelvor.device.v1",
                            "Jelvor/jelvor.a b", "Jelvor/jelvor.a/b", ""}) {
        SCOPED_TRACE(bad);
        std::string value;
        std::string detail;
        EXPECT_EQ(vault.write(bad, "x", detail), Status::Failed);
        EXPECT_EQ(vault.read(bad, value, detail), Status::Failed);
        EXPECT_EQ(vault.remove(bad, detail), Status::Failed);
    }
    // The limit covers the part after the slash: "jelvor." is 7 bytes, and 7 + 73 = 80. One more
    // byte makes 81, which is refused below.
    const std::string longest = "Jelvor/jelvor." + std::string(73, 'a'); // an 80-byte name
    std::string detail;
    EXPECT_EQ(vault.write(longest, "x", detail), Status::Ok);
    EXPECT_EQ(vault.remove(longest, detail), Status::Ok);
    EXPECT_EQ(vault.write(longest + "a", "x", detail), Status::Failed);
    // A refused target leaves no entry behind.
    PCREDENTIALW stored = nullptr;
    // Asks the store directly, since the vault refuses this target even for reading. On the
    // expected failure there is no credential to free.
    EXPECT_FALSE(CredReadW(L"Other/jelvor.device.v1", CRED_TYPE_GENERIC, 0, &stored));
}

// Checks the name rule by itself, without the "Jelvor/" part that a vault target has in front.
TEST(CredentialName, KeepsTheEntryNameRules)
{
    // The rows include both sides of the length limit, 7 + 73 = 80 and 7 + 74 = 81 bytes, and show
    // that nothing needs to follow "jelvor.". Capitals and non-ASCII bytes are refused, while
    // digits, dots, underscores and hyphens pass.
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"jelvor.", true},
        {"jelvor.device.v1", true},
        {"jelvor.access.v1", true},
        {"jelvor.a_b-c.9", true},
        {"jelvor." + std::string(73, 'z'), true},
        {"jelvor." + std::string(74, 'z'), false},
        {"jelvor", false},
        {"Jelvor.device", false},
        {"jelvor.Device", false},
        {"jelvor.a b", false},
        {"jelvor.a/b", false},
        {"xjelvor.a", false},
        {"jelvor.\xC3\xA9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidCredentialName(c.name), c.valid) << c.name;
}

} // namespace
} // namespace quillory::runner
