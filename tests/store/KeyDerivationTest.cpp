// The table files' key derivation done in the store must give the very key the cipher library derives.

#include "store/KeyDerivation.h"
#include "store/ReferenceConnection.h"
#include "store/Rekey.h"
#include "store/Sqlite.h"
#include "store/StoreError.h"
#include "store/TableFiles.h"
#include "store/TableSchema.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <openssl/evp.h>

namespace {

using karolix::pbkdf2HmacSha1;

struct Vector
{
    QByteArray password;
    QByteArray salt;
    int iterations;
    int length;
    const char* hex;
};

// RFC 6070: the first three and the ones with a long password and salt, and a NUL inside both.
TEST(KeyDerivation, GivesThePublishedPbkdf2HmacSha1Keys)
{
    const Vector vectors[] = {
        {"password", "salt", 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
        {"password", "salt", 2, 20, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
        {"password", "salt", 4096, 20, "4b007901b765489abead49d926f721d065a429c1"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Vector& v : vectors)
        EXPECT_EQ(pbkdf2HmacSha1(v.password, v.salt, v.iterations, v.length).toHex(), QByteArray(v.hex))
            << v.password.toStdString();
}

// Keys of the table files' size (two blocks) and passwords longer than a block, against the library's own.
TEST(KeyDerivation, AgreesWithTheCryptoLibrary)
{
    const QByteArray passwords[] = {"p", "Пароль таблиц", QByteArray(100, 'x'), QByteArray(64, 'y')};
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    for (const QByteArray& password : passwords) {
        QByteArray expected(32, '\0');
        ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()),
                                         reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                                         1000, 32, reinterpret_cast<unsigned char*>(expected.data())),
                  1);
        EXPECT_EQ(pbkdf2HmacSha1(password, salt, 1000, 32).toHex(), expected.toHex()) << password.toStdString();
    }
}

// A set made under a password opens with it, and only with it, whichever way the key is derived.
TEST(KeyDerivation, AnEncryptedSetOpensWithItsPasswordOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    karolix::TableFiles::create(dir.path(), QStringLiteral("secret"));
    karolix::Database journal =
        karolix::TableFiles::openTable(dir.path(), karolix::tableNumber(karolix::TableId::Journal),
                                       QStringLiteral("secret"));
    EXPECT_TRUE(journal.isOpen());
    EXPECT_THROW(karolix::TableFiles::openTable(dir.path(), karolix::tableNumber(karolix::TableId::Journal),
                                                QStringLiteral("other")),
                 karolix::StoreError);
}

} // namespace

namespace {

QByteArray saltOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(16) : QByteArray();
}

// The salts of a set's seventeen files, each one once.
QSet<QByteArray> saltsOf(const QString& dir)
{
    QSet<QByteArray> salts;
    for (int n = 1; n <= karolix::TableSchema::TableCount; ++n)
        salts.insert(saltOf(karolix::TableFiles::filePath(dir, n)));
    return salts;
}

// Opening a set derives one key when its files share their salt; a set made or re-keyed here shares one, drawn
// afresh each time, and a set whose files each have their own (an older one) opens as before.
TEST(KeyDerivation, ASetMadeOrRekeyedUnderAPasswordSharesOneSalt)
{
    using namespace karolix;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray plainHeader("SQLite format 3\0", 16);
    TableFiles::create(dir.path(), QStringLiteral("secret"));
    const QSet<QByteArray> made = saltsOf(dir.path());
    ASSERT_EQ(made.size(), 1);
    EXPECT_NE(*made.begin(), plainHeader);

    Rekey::run(dir.path(), QStringLiteral("secret"), QStringLiteral("next"), {});
    const QSet<QByteArray> rekeyed = saltsOf(dir.path());
    ASSERT_EQ(rekeyed.size(), 1);
    EXPECT_NE(*rekeyed.begin(), *made.begin());
    EXPECT_NE(*rekeyed.begin(), plainHeader);

    // The classes file made again the way an older version made it, with a salt of its own.
    const int classes = tableNumber(TableId::Classes);
    const QString path = TableFiles::filePath(dir.path(), classes);
    ASSERT_TRUE(QFile::remove(path));
    {
        Database db = Database::open(path, true, TableSchema::table(classes).fileName);
        db.keyWith("next");
        for (const QString& sql : TableSchema::createStatements(TableSchema::table(classes)))
            db.exec(sql);
    }
    EXPECT_EQ(saltsOf(dir.path()).size(), 2);
    ReferenceConnection reference = TableFiles::openReference(dir.path(), QStringLiteral("next"));
    Statement count(reference.database(),
                    QStringLiteral("SELECT count(*) FROM %1").arg(ReferenceConnection::qualifiedTable(classes)));
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.int64(0), 0);
    EXPECT_THROW(TableFiles::openReference(dir.path(), QStringLiteral("secret")), StoreError);

    Rekey::run(dir.path(), QStringLiteral("next"), std::nullopt, {});
    EXPECT_EQ(saltsOf(dir.path()), QSet<QByteArray>{plainHeader});
}

} // namespace
