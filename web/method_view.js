// The section "The method": the recurrence derived step by step (the same for
// every run, written once), then applied to the last run: each coefficient up to
// the last printed power as an exact fraction of y(0) or y'(0), the two
// fundamental series, the values with the run's own y(0) and y'(0) put in; and
// the printed series in other forms to copy (LaTeX, Python, plain text).
//
// The equations are MathML (method.js), which every engine draws. Each comes
// with its spoken form, in a twin that screen readers read and that is not
// shown, while the drawn equation is hidden from them: Chromium gives screen
// readers little of MathML, and both engines then say the same words, signs and
// fractions in them ("minus", "over"). Fed as the other views are (page.js):
// each whole run (run_join.js).
import { copyText } from "./clipboard.js";
import { $, foldOf } from "./element.js";
import { storedNote } from "./exact_coefficients.js";
import { appliedSteps, derivation } from "./method.js";
import { mountScrollCue } from "./scroll_cue.js";
import { seriesForms } from "./series_forms.js";

const FORMS = [
  ["latex", "LaTeX"],
  ["python", "Python and NumPy"],
  ["plain", "Plain text for graphing tools"],
];

// An equation as an element: its spoken twin for screen readers (with the id
// given, if any), then the MathML, drawn and hidden from them. The MathML is
// method.js's own text, made from numbers, never from what was typed.
function equation({math, spoken}, id = "") {
  const block = document.createElement("div");
  block.className = "equation";
  const words = document.createElement("p");
  if (id !== "") words.id = id;
  words.className = "unseen";
  words.textContent = spoken;
  const drawn = document.createElement("div");
  drawn.setAttribute("aria-hidden", "true");
  drawn.innerHTML = math;
  block.append(words, drawn);
  return block;
}

function paragraph(text) {
  const p = document.createElement("p");
  p.textContent = text;
  return p;
}

// The section in the page; gives back `show` (a whole run) and its fold.
export function mountMethod() {
  const panel = $("method");

  // The derivation, the same for every run, written when the section first shows
  // (not as the page opens, where the program's start waits for the page's
  // thread). The recurrence leads, and describes the section's summary: a screen
  // reader says it as the summary gets the focus, before the section is opened.
  let derived = false;
  function derive() {
    derived = true;
    const steps = derivation();
    const recurrence = steps.find((step) => step.spoken.startsWith("a sub k equals minus a sub k minus 3"));
    $("method-lead").append(paragraph(`The coefficients of y = Σ a_k x^k follow from y(0), y'(0) and a_2 = 0 by ` +
      "the recurrence"), equation(recurrence, "method-recurrence"));
    for (const step of steps) $("method-derivation").append(paragraph(step.prose), equation(step));
  }

  // The forms, each in a read-only field to select and a button that copies it.
  const fields = new Map();
  for (const [name, label] of FORMS) {
    const id = `method-form-${name}`;
    const row = document.createElement("div");
    row.className = "form";
    const caption = document.createElement("label");
    caption.htmlFor = id;
    caption.textContent = label;
    const field = document.createElement("input");
    field.id = id;
    field.readOnly = true;
    field.spellcheck = false;
    const copy = document.createElement("button");
    copy.type = "button";
    copy.textContent = "Copy";
    copy.setAttribute("aria-label", `Copy the ${label} form`);
    copy.addEventListener("click", async () => {
      $("method-copied").textContent = await copyText(field, field.value)
        ? `The ${label} form is copied.` : `The ${label} form is selected: copy it with Ctrl+C.`;
    });
    // On paper the form is text, as a field shows only what fits in it.
    const printed = document.createElement("p");
    printed.className = "form-printed";
    row.append(caption, field, copy, printed);
    $("method-form-list").append(row);
    fields.set(name, [field, printed]);
  }

  function show(run) {
    if (!derived) derive();
    const terms = run.terms ?? [];
    const lastPower = terms.length > 0 ? terms.at(-1)[0] : 0;
    const applied = appliedSteps(lastPower, run.y0, run.dy0);
    const stored = [storedNote("y(0)", run.y0, run.y0Text), storedNote("y'(0)", run.dy0, run.dy0Text)];
    $("method-run").textContent = [`For the last run, ${run.label}, up to its last printed power, ${lastPower}.`,
      ...stored].join(" ").trim();
    const steps = $("method-steps");
    steps.replaceChildren(paragraph(applied.prose.steps), ...applied.steps.map((step) => equation(step)));
    if (applied.cut) steps.append(paragraph(applied.prose.cut));
    $("method-fundamental").replaceChildren(paragraph(applied.prose.fundamental), equation(applied.fundamental));
    $("method-values").replaceChildren(...(applied.values === null ? [] : [paragraph(applied.prose.values),
      equation(applied.values)]));
    const {forms, reason} = seriesForms(run.terms);
    for (const [name, [field, printed]] of fields) {
      field.value = forms === null ? "" : forms[name];
      // On paper, broken only after the sign between two terms, never inside a
      // number ("4.82838e-" and "29" on two lines): each term and the sign after
      // it a unit that is not broken.
      printed.replaceChildren(...field.value.split(/(?<= [+-]) /).flatMap((unit, i) => {
        const span = document.createElement("span");
        span.textContent = unit;
        return i === 0 ? [span] : [" ", span];
      }));
    }
    $("method-form-list").hidden = forms === null;
    $("method-forms-note").textContent = forms === null ? `No other forms: ${reason}.` : "";
    $("method-copied").textContent = "";
    panel.hidden = false;
  }

  // Where the screen is too narrow for the equations, they scroll sideways, and
  // say so.
  mountScrollCue($("method-math"), $("method-math-cue"));
  return {show, ...foldOf(panel)};
}
