// Saving what the page made as a file: the program's output (page.js), the
// plot's CSV and SVG (plot.js) and the table of coefficients' CSV
// (coefficient_table.js).

// Saves `parts` (strings or bytes, as a Blob takes them) as a file named `name`
// of type `type`: a link to a Blob of them, clicked. The Blob's address is given
// back a minute later, long after the browser has read it.
export function saveFile(parts, type, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob(parts, {type}));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}
