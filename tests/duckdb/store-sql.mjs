// Runs the store's SQL of docs/analytics.md as written on DuckDB, over a collector's
// store: the "events" table is the store's day folders read as JSON lines, with "date"
// from the folder names. Prints the rows as one JSON array, for the test to compare
// with `ledgerdash report`.
//   node store-sql.mjs --doc docs/analytics.md --store DIR
import { readFileSync } from "node:fs";
import { DuckDBInstance } from "@duckdb/node-api";

function option(name) {
  const at = process.argv.indexOf(`--${name}`);
  if (at < 0 || at + 1 >= process.argv.length) {
    console.error(`store-sql: --${name} is needed`);
    process.exit(2);
  }
  return process.argv[at + 1];
}

// The one sql block under the doc's heading "The store as a table".
function documentedSql(doc) {
  const text = readFileSync(doc, "utf8");
  const section = text.split(/^## /m).find((part) => part.startsWith("The store as a table"));
  const block = section && section.match(/```sql\n([\s\S]*?)```/);
  if (!block) {
    console.error(`store-sql: ${doc} has no sql block under "The store as a table"`);
    process.exit(2);
  }
  return block[1];
}

const sql = documentedSql(option("doc"));
const store = option("store").replace(/'/g, "''");
const db = await DuckDBInstance.create(":memory:");
const connection = await db.connect();
await connection.run(`CREATE VIEW events AS SELECT * FROM read_json('${store}/date=*/*.jsonl',
  format = 'newline_delimited', hive_partitioning = true,
  columns = {time: 'DOUBLE', event: 'VARCHAR', params: 'STRUCT("Level" VARCHAR, "Length" VARCHAR, "Count" VARCHAR)',
             player: 'VARCHAR', session: 'VARCHAR', version: 'VARCHAR', platform: 'VARCHAR',
             seq: 'UBIGINT', batch: 'VARCHAR', received: 'VARCHAR'})`);
const reader = await connection.runAndReadAll(sql.trim().replace(/;$/, ""));
const rows = reader.getRowObjectsJson();
console.log(JSON.stringify(rows));
