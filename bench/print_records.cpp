// Prints the benchmark records as SQL, GBK-encoded, for the memory run of scripts/bench:
//
//   bench_records | mariadb --default-character-set=gbk ceshi1

#include <cstdio>

#include "bench/records.h"

int main() {
    const std::string sql = benchrecords::InsertStatement() + ";\n";
    std::fwrite(sql.data(), 1, sql.size(), stdout);
    return 0;
}
