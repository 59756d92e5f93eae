#pragma once
// The records of the scale benchmark, any number of them, loaded with SQL in bulk rather than
// through the program. Record n (its r_id) belongs to the administrator or to another user,
// half and half, interleaved by a hash of n; it has one of 50 companies of 20 servers each and
// a registration date within 25 years, again by hashes of n; Chinese texts; and a password and
// a registration info of 1000 different ones, enciphered as the program stores them.
//
// A quarter of the records are of one company and one of its servers, the user's main ones, so
// that the list of that company or of that server holds a full page of 100 records at every
// size from 1000 records on; the others are spread evenly over all companies and servers.

#include <QString>
#include <string>

namespace scalerecords {

constexpr int kCompanyCount = 50;
constexpr int kServerCount = 20;
// Distinct passwords and registration infos: record n has those of n % kFieldValueCount.
constexpr int kFieldValueCount = 1000;

QString CompanyName(int index);
QString ServerName(int index);
// The company and the server of a quarter of all records.
QString MainCompany();
QString MainServer();

// The password and the registration info of record `recordId` as the user reads them.
QString PasswordOf(int recordId);
QString RegInfoOf(int recordId);

// GBK statements for an administrator's session: a database scale_values with the company and
// server names and the field values enciphered, made anew.
std::string SetUpStatements();
// Inserts records firstId to lastId into ceshi1.r_info, ids included. Needs SetUpStatements.
std::string InsertStatement(int firstId, int lastId);

}  // namespace scalerecords
