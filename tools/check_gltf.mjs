// Runs the Khronos glTF validator over glTF files and folders of them (.glb and .gltf, searched recursively);
// external buffers and pictures are read from each file's own folder, as a viewer would. Prints every error
// with its file and JSON pointer, counts the warnings, and exits 1 when any file has an error.
//
//   node tools/check_gltf.mjs VALIDATOR_MODULE_DIR PATH...
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";

const [moduleDir, ...roots] = process.argv.slice(2);
if (!moduleDir || roots.length === 0) {
    console.error("usage: check_gltf.mjs VALIDATOR_MODULE_DIR PATH...");
    process.exit(2);
}
const validator = createRequire(path.join(path.resolve(moduleDir), "noop.js"))("gltf-validator");

function* gltfFiles(p) {
    const stat = fs.statSync(p);
    if (stat.isDirectory()) {
        for (const entry of fs.readdirSync(p).sort()) yield* gltfFiles(path.join(p, entry));
    } else if (/\.(glb|gltf)$/i.test(p)) {
        yield p;
    }
}

let files = 0, failed = 0, warnings = 0;
for (const root of roots) {
    for (const file of gltfFiles(root)) {
        files++;
        const folder = path.dirname(path.resolve(file));
        const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
            uri: path.basename(file),
            maxIssues: 50,
            externalResourceFunction: (uri) => new Promise((resolve, reject) => {
                const target = path.resolve(folder, decodeURIComponent(uri));
                fs.readFile(target, (err, data) => (err ? reject(err.toString()) : resolve(new Uint8Array(data))));
            }),
        });
        const issues = report.issues;
        for (const m of issues.messages.filter((m) => m.severity === 0))
            console.log(`${file}: ${m.code} at ${m.pointer ?? "-"}: ${m.message}`);
        if (issues.numErrors > 0) failed++;
        warnings += issues.numWarnings;
    }
}
if (files === 0) {
    console.error("check_gltf: no glTF file found under " + roots.join(", "));
    process.exit(1);
}
console.log(`check_gltf: ${files - failed} of ${files} files without error (${warnings} warnings)`);
process.exit(failed > 0 ? 1 : 0);
