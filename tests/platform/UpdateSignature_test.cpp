// The update rule's manifest read strictly, and the families that versions
// rise in.
#include <SigningKey.h>

#include <UpdateSignature.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace {

namespace Sig = platform::UpdateSignature;

// Each row reaches verify with the same file name, program bytes and day, so the refusal it gets
// comes from its manifest alone.
TEST(UpdateManifest, OnlyTheExactSignedLinesAreAManifest)
{
    testsupport::SigningKey key;
    const QByteArray program = "program";
    const QByteArray hash = Sig::sha256(program).toHex();
    // Signs the body byte for byte, line ends included, and puts the signature line after it. A
    // malformed body built this way still carries a genuine signature, so its refusal has to come
    // from the strict reading and not from the signature check.
    auto signedText = [&](const QByteArray& body) { return body + "signature=" + key.sign(body).toBase64() + "\r\n"; };
    const QByteArray body = "name=UPD1.exe\nversion=4\nsha256=" + hash + "\n";
    // The signature is made over the true body and only its base64 text is altered afterwards.
    // QByteArray::fromBase64 by default skips characters outside the alphabet and does without
    // padding, so a reader relying on it would still recover the right signature from such rows;
    // they must be Malformed all the same.
    auto withSignature = [&](const QByteArray& signedBody, const std::function<QByteArray(QByteArray)>& change) {
        return signedBody + "signature=" + change(key.sign(signedBody).toBase64()) + "\n";
    };
    // The first row writes upd1.EXE while verify is asked about UPD1.exe, so names have to match
    // without regard to case. A version may have 18 digits: 999999999999999999 passes and
    // 1000000000000000000 does not, although both fit in a signed 64-bit integer. The admitted
    // rows have no valid-until line, so the last day is optional. Changing version=4 to version=5
    // leaves the form intact, which is why that row alone ends in BadSignature.
    struct Case {
        const char* what;
        QByteArray manifest;
        Sig::Refusal refusal;
    } cases[] = {
        {"CR LF lines", signedText("name=upd1.EXE\r\nversion=4\r\nsha256=" + hash + "\r\n"), Sig::Refusal::None},
        {"a line added after signing", signedText("name=UPD1.exe\nversion=4\nsha256=" + hash + "\n") + "version=9\n",
         Sig::Refusal::Malformed},
        {"a line changed after signing",
         QByteArray(signedText("name=UPD1.exe\nversion=4\nsha256=" + hash + "\n")).replace("version=4", "version=5"),
         Sig::Refusal::BadSignature},
        {"an unknown key", signedText("name=UPD1.exe\nversion=4\nsha256=" + hash + "\nrun=now\n"), Sig::Refusal::Malformed},
        {"a key twice", signedText("name=UPD1.exe\nname=UPD1.exe\nversion=4\nsha256=" + hash + "\n"),
         Sig::Refusal::Malformed},
        {"no version", signedText("name=UPD1.exe\nsha256=" + hash + "\n"), Sig::Refusal::Malformed},
        {"a version that is no whole number", signedText("name=UPD1.exe\nversion=1.5\nsha256=" + hash + "\n"),
         Sig::Refusal::Malformed},
        {"a short hash", signedText("name=UPD1.exe\nversion=4\nsha256=" + hash.left(62) + "\n"), Sig::Refusal::Malformed},
        {"no signature", "name=UPD1.exe\nversion=4\nsha256=" + hash + "\n", Sig::Refusal::Malformed},
        {"nothing", QByteArray(), Sig::Refusal::NoManifest},
        // Only the forms the signing script writes: a decoder or reader that
        // skips or trims what it does not expect lets other bytes pass.
        {"a character mixed into the signature", withSignature(body, [](QByteArray b64) { return b64.insert(20, '*'); }),
         Sig::Refusal::Malformed},
        {"a signature without its padding", withSignature(body, [](QByteArray b64) { return b64.replace("=", ""); }),
         Sig::Refusal::Malformed},
        {"blanks around the signature", withSignature(body, [](QByteArray b64) { return " " + b64 + " "; }),
         Sig::Refusal::Malformed},
        {"a version with a leading 0", signedText("name=UPD1.exe\nversion=04\nsha256=" + hash + "\n"),
         Sig::Refusal::Malformed},
        {"a version of 19 digits", signedText("name=UPD1.exe\nversion=1000000000000000000\nsha256=" + hash + "\n"),
         Sig::Refusal::Malformed},
        {"a blank before the version", signedText("name=UPD1.exe\nversion= 4\nsha256=" + hash + "\n"),
         Sig::Refusal::Malformed},
        {"a last day with a blank", signedText(body + "valid-until= 2024-03-05\n"), Sig::Refusal::Malformed},
        {"a last day with a time", signedText(body + "valid-until=2024-03-05T00:00:00\n"), Sig::Refusal::Malformed},
        {"a last day without its zeros", signedText(body + "valid-until=2024-3-5\n"), Sig::Refusal::Malformed},
        {"the longest version", signedText("name=UPD1.exe\nversion=999999999999999999\nsha256=" + hash + "\n"),
         Sig::Refusal::None},
    };
    // SCOPED_TRACE adds the row's description to a failure, since every row fails at the same
    // source line. The manifest is made anew for each row, so nothing read from one can carry over
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sig::Manifest manifest;
        EXPECT_EQ(Sig::verify(QStringLiteral("UPD1.exe"), program, c.manifest, key.publicKey(), QDate(2024, 3, 5), manifest),
                  c.refusal);
    }
    Sig::Manifest manifest;
    // With a sound manifest but an empty public key the answer is NoKey, not BadSignature: a
    // caller can tell a machine that was given no key from a manifest signed by someone else.
    EXPECT_EQ(Sig::verify(QStringLiteral("UPD1.exe"), program, signedText("name=UPD1.exe\nversion=4\nsha256=" + hash + "\n"),
                          QByteArray(), QDate(2024, 3, 5), manifest),
              Sig::Refusal::NoKey);
    // The last day is a day it may still start.
    const QByteArray lastDay = key.manifest(QStringLiteral("UPD1.exe"), program, 4, QDate(2024, 3, 5));
    EXPECT_EQ(Sig::verify(QStringLiteral("UPD1.exe"), program, lastDay, key.publicKey(), QDate(2024, 3, 5), manifest),
              Sig::Refusal::None);
    // The same signed bytes are refused one day later, 2024-03-06 against a last day of
    // 2024-03-05. The day is an argument of verify, so the result does not hang on the machine's
    // clock.
    EXPECT_EQ(Sig::verify(QStringLiteral("UPD1.exe"), program, lastDay, key.publicKey(), QDate(2024, 3, 6), manifest),
              Sig::Refusal::Expired);
}

TEST(UpdateManifest, AFamilyIsTheNameWithoutItsReleaseNumber)
{
    // The extension goes, letters become capitals, and a release number at the end goes together
    // with its separators: UPD_POS-1.2.exe loses .exe and then -1.2, which leaves UPD_POS. UPDX
    // has no digits to lose. 2024.exe keeps its number, because a family without it would be
    // empty, and all purely numeric names would then share one.
    const std::pair<const char*, const char*> cases[] = {
        {"UPD_POS_12.exe", "UPD_POS"}, {"upd_pos_13.EXE", "UPD_POS"}, {"UPD_POS-1.2.exe", "UPD_POS"},
        {"UPD1.exe", "UPD"},           {"UPDX.exe", "UPDX"},          {"ZAN_PF", "ZAN_PF"},
        {"ZAN", "ZAN"},                {"2024.exe", "2024"},
    };
    for (const auto& [name, family] : cases)
        EXPECT_EQ(Sig::family(QString::fromLatin1(name)), QString::fromLatin1(family)) << name;
}

}  // namespace

namespace {

// Head office's script, as the README tells head office to run it, makes a
// manifest that the rule admits.
TEST(UpdateManifest, TheSigningScriptMakesAManifestTheRuleAdmits)
{
    // Keys, program and manifest live only in this directory, which is deleted when the object
    // goes out of scope.
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // Runs a program inside the work directory, so the bare file names below resolve there. Not
    // finishing within 30 seconds fails the test at once, while a non-zero exit only makes the
    // lambda return false, so a caller can also expect a refusal.
    auto run = [&](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(work.path());
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    ASSERT_TRUE(run(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                                QStringLiteral("ed25519"), QStringLiteral("-out"), QStringLiteral("hq-key.pem")}));
    // The public half is derived from the private key just made; it is the only part that verify
    // gets to see.
    ASSERT_TRUE(run(QStringLiteral("openssl"), {QStringLiteral("pkey"), QStringLiteral("-in"), QStringLiteral("hq-key.pem"),
                                                QStringLiteral("-pubout"), QStringLiteral("-out"), QStringLiteral("hq-public.pem")}));
    const QByteArray program = "#!/bin/sh\necho update\n";
    QFile file(work.filePath(QStringLiteral("UPD_POS_12.exe")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(program);
    // Closing writes out QFile's buffer. The script is another process and would otherwise hash an
    // empty or shortened file, and the manifest would not fit the bytes in program.
    file.close();
    const QString script = QDir::cleanPath(QStringLiteral(FIXTURE_DIR "/../../../scripts/sign-update.sh"));
    ASSERT_TRUE(run(script, {QStringLiteral("hq-key.pem"), QStringLiteral("UPD_POS_12.exe"), QStringLiteral("2026121301"),
                             QStringLiteral("2027-01-31")}));
    // The script must turn down a version that is no whole number, as the reader does. The
    // manifest read below is still the one from the run before, so this refused run must also
    // leave that file as it was.
    EXPECT_FALSE(run(script, {QStringLiteral("hq-key.pem"), QStringLiteral("UPD_POS_12.exe"), QStringLiteral("1.2")}));

    QFile pem(work.filePath(QStringLiteral("hq-public.pem"))), manifestFile(work.filePath(QStringLiteral("UPD_POS_12.exe.manifest")));
    ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    Sig::Manifest manifest;
    // The day passed in is the last valid day itself, so this also shows that script and reader
    // agree on counting that day in.
    EXPECT_EQ(Sig::verify(QStringLiteral("UPD_POS_12.exe"), program, manifestFile.readAll(), Sig::keyFromPem(pem.readAll()),
                          QDate(2027, 1, 31), manifest),
              Sig::Refusal::None);
    EXPECT_EQ(manifest.version, 2026121301);
    EXPECT_EQ(manifest.validUntil, QDate(2027, 1, 31));

    // Without a day given, the script still writes one, four weeks ahead.
    ASSERT_TRUE(run(script, {QStringLiteral("hq-key.pem"), QStringLiteral("UPD_POS_12.exe"), QStringLiteral("2026121302")}));
    // The second run has written the manifest again, and the first readAll left this handle at its
    // end. Reopening reads the new content from the start; the public key file has not changed, so
    // going back to position 0 is enough for it.
    manifestFile.close();
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(pem.seek(0));
    EXPECT_EQ(Sig::verify(QStringLiteral("UPD_POS_12.exe"), program, manifestFile.readAll(), Sig::keyFromPem(pem.readAll()),
                          QDate::currentDate(), manifest),
              Sig::Refusal::None);
    EXPECT_EQ(manifest.validUntil, QDate::currentDate().addDays(28));
}

}  // namespace
