// SPDX-License-Identifier: MIT
// Checks the Kubernetes recipe (deploy/kubernetes/*.yaml) against the Kubernetes API schema
// and against each other, and writes the pods' scripts out so the shell check can run them.
// Usage: node kubernetes-manifests.mjs SCHEMA_DIR MANIFEST_DIR OUT_DIR (status 1 on a fault).
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [schemaDir, manifestDir, outDir] = process.argv.slice(2);
const modules = path.join(schemaDir, "node_modules");
const { parseAllDocuments } = await import(pathToFileURL(path.join(modules, "yaml/dist/index.js")));
const schemaVersion = JSON.parse(
  fs.readFileSync(path.join(modules, "kubernetes-models/package.json"), "utf8"),
).version;

// The compiled schema of a built-in kind (from Kubernetes' own OpenAPI document), or null
// for a kind a stock cluster does not have (a custom resource, a removed version).
async function schemaOf(apiVersion, kind) {
  const model = path.join(modules, "kubernetes-models", apiVersion, `${kind}.js`);
  if (!/^[a-z0-9.\/]+$/.test(apiVersion) || !/^[A-Za-z]+$/.test(kind) || !fs.existsSync(model))
    return null;
  const name = /_schemas\/(\w+)\.js/.exec(fs.readFileSync(model, "utf8"))[1];
  const { validate } = await import(
    pathToFileURL(path.join(modules, "kubernetes-models/_schemas", `${name}.js`))
  );
  return validate;
}

// The schema's faults in `doc`, and every field it has no place for: the API server refuses
// unknown fields (kubectl's strict field validation). A field counts as known when the
// compiled validator reads it, which it does for every property the schema declares.
async function schemaFaults(doc) {
  const validate = await schemaOf(doc.apiVersion, doc.kind);
  if (!validate) return [`${doc.apiVersion} ${doc.kind} is no built-in kind of Kubernetes`];
  const read = new Set();
  const watch = (value, at) =>
    value === null || typeof value !== "object"
      ? value
      : new Proxy(value, {
          get(target, key, receiver) {
            const got = Reflect.get(target, key, receiver);
            if (typeof key !== "string") return got;
            read.add(`${at}/${key}`);
            return watch(got, `${at}/${key}`);
          },
        });
  const faults = [];
  if (!validate(watch(doc, "")))
    for (const e of validate.errors) faults.push(`${e.instancePath || "/"} ${e.keyword} ${JSON.stringify(e.params)}`);
  const visit = (value, at) => {
    if (value === null || typeof value !== "object") return;
    for (const key of Object.keys(value)) {
      if (!read.has(`${at}/${key}`)) faults.push(`${at}/${key}: no such field`);
      visit(value[key], `${at}/${key}`);
    }
  };
  visit(doc, "");
  return faults;
}

function loadManifests(dir) {
  const docs = [];
  for (const file of fs.readdirSync(dir).filter((f) => f.endsWith(".yaml")).sort()) {
    for (const parsed of parseAllDocuments(fs.readFileSync(path.join(dir, file), "utf8"))) {
      if (parsed.errors.length) throw new Error(`${file}: ${parsed.errors[0].message}`);
      docs.push({ file, doc: parsed.toJS() });
    }
  }
  return docs;
}

const envOf = (container, name) => (container.env || []).find((e) => e.name === name)?.value;

// What the API schema cannot see: the objects refer to each other as the recipe needs.
function recipeFaults(docs) {
  const faults = [];
  const find = (kind, name) => docs.find((d) => d.doc.kind === kind && d.doc.metadata?.name === name)?.doc;
  const parts = find("Job", "signalred-parts");
  const join = find("Job", "signalred-join");
  if (!parts || !join) return ["the Jobs signalred-parts and signalred-join are not both there"];
  const [part] = parts.spec.template.spec.containers;
  const [joiner] = join.spec.template.spec.containers;
  if (parts.spec.completionMode !== "Indexed") faults.push("signalred-parts is no Indexed Job");
  if (String(parts.spec.completions) !== envOf(part, "PARTS") || envOf(part, "PARTS") !== envOf(joiner, "PARTS"))
    faults.push("completions and both PARTS differ");
  if (parts.spec.backoffLimitPerIndex !== undefined && parts.spec.template.spec.restartPolicy !== "Never")
    faults.push("backoffLimitPerIndex needs restartPolicy Never");
  if (part.image !== joiner.image) faults.push("the parts and the join run different images");
  for (const job of [parts, join]) {
    const pod = job.spec.template.spec;
    const volume = pod.volumes?.find((v) => v.name === "shared");
    const claim = volume && find("PersistentVolumeClaim", volume.persistentVolumeClaim?.claimName);
    if (!claim) faults.push(`${job.metadata.name} mounts no claim of the recipe`);
    else if (!claim.spec.accessModes.includes("ReadWriteMany"))
      faults.push(`the claim ${claim.metadata.name} cannot be mounted by several nodes`);
    if (!pod.containers[0].volumeMounts?.some((m) => m.name === "shared" && m.mountPath === "/shared"))
      faults.push(`${job.metadata.name} does not mount the volume at /shared`);
    if (!/^\/bin\/sh$/.test(pod.containers[0].command?.[0] ?? ""))
      faults.push(`${job.metadata.name} does not run its script through /bin/sh`);
  }
  // The join may read the parts' Job, through its own account.
  const account = join.spec.template.spec.serviceAccountName;
  const binding = docs.find(
    (d) => d.doc.kind === "RoleBinding" && d.doc.subjects?.some((s) => s.kind === "ServiceAccount" && s.name === account),
  )?.doc;
  const role = binding && find("Role", binding.roleRef.name);
  if (!find("ServiceAccount", account) || !role) faults.push("the join's account is not bound to a role of the recipe");
  else if (
    !role.rules.some(
      (r) => r.apiGroups.includes("batch") && r.resources.includes("jobs") && r.verbs.includes("get") &&
        (!r.resourceNames || r.resourceNames.includes("signalred-parts")),
    )
  )
    faults.push("the join's role may not read the Job signalred-parts");
  return faults;
}

async function allFaults(docs) {
  const faults = [];
  for (const { file, doc } of docs)
    for (const fault of await schemaFaults(doc)) faults.push(`${file}: ${doc.kind} ${doc.metadata?.name}: ${fault}`);
  return faults.concat(recipeFaults(docs));
}

const docs = loadManifests(manifestDir);
const faults = await allFaults(docs);
if (faults.length) {
  console.log(`the recipe's manifests have faults:\n  ${faults.join("\n  ")}`);
  process.exit(1);
}
console.log(
  `${docs.length} objects (${docs.map((d) => d.doc.kind).join(", ")}) valid against the schema of kubernetes-models ${schemaVersion}, with no unknown field`,
);

// The check itself must see faults: each of these changes to the recipe is refused.
const broken = [
  ["a misspelt field", (d) => (find(d, "Job", "signalred-parts").spec.parallelizm = 8)],
  ["a count as a string", (d) => (find(d, "Job", "signalred-parts").spec.completions = "32")],
  ["an unknown completion mode", (d) => (find(d, "Job", "signalred-parts").spec.completionMode = "Ordered")],
  ["a container without a name", (d) => delete find(d, "Job", "signalred-join").spec.template.spec.containers[0].name],
  ["a misspelt mount field", (d) => (find(d, "Job", "signalred-join").spec.template.spec.containers[0].volumeMounts[0].mountpath = "/x")],
  ["a custom resource", (d) => d.push({ file: "x.yaml", doc: { apiVersion: "example.com/v1", kind: "Queue", metadata: { name: "q" } } })],
  ["a claim for one node", (d) => (find(d, "PersistentVolumeClaim", "signalred-shared").spec.accessModes = ["ReadWriteOnce"])],
  ["parts counted twice differently", (d) => (find(d, "Job", "signalred-parts").spec.completions = 31)],
  ["a role without the parts' Job", (d) => (find(d, "Role", "signalred-join").rules[0].resourceNames = ["other"])],
];
function find(d, kind, name) {
  return d.find((x) => x.doc.kind === kind && x.doc.metadata.name === name).doc;
}
for (const [what, change] of broken) {
  const copy = structuredClone(docs);
  change(copy);
  const seen = await allFaults(copy);
  if (!seen.length) {
    console.log(`the check let ${what} through`);
    process.exit(1);
  }
  console.log(`refused, ${what}: ${seen[0]}`);
}

// The pods' scripts and settings, for the shell check to run.
fs.mkdirSync(outDir, { recursive: true });
for (const name of ["signalred-parts", "signalred-join"]) {
  const container = find(docs, "Job", name).spec.template.spec.containers[0];
  fs.writeFileSync(path.join(outDir, `${name}.sh`), container.args[0]);
  fs.writeFileSync(path.join(outDir, `${name}.env`), (container.env || []).map((e) => `${e.name}=${e.value}\n`).join(""));
}
